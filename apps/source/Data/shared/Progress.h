#ifndef APPS_SOURCE_DATA_SHARED_PROGRESS_H
#define APPS_SOURCE_DATA_SHARED_PROGRESS_H

#include <chrono>
#include <string>

// A progress line on standard error for a long run: what is being done, the
// bytes and rows done of the total, the rate and the time left, redrawn in
// place (a carriage return, no terminal codes) a few times a second and
// cleared at the end, so that it leaves nothing behind in what the user sees
// or in a log. A line that is not shown costs nothing but its calls.
class TProgressLine {
 public:
  // With BlnShown false nothing is ever written.
  explicit TProgressLine(bool BlnShown);
  // Clears the line.
  ~TProgressLine();
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  // Whether standard error is a terminal: the line is shown by default then.
  static bool StandardErrorIsTerminal();

  // What a command's "--progress" and "--quiet" choose (the last one given).
  enum : int {
    SHOW_AUTO = 0,  // when standard error is a terminal
    SHOW_ON = 1,    // "--progress": always
    SHOW_OFF = 2,   // "--quiet": never
  };
  // Whether the line is shown for IntShow, one of the SHOW_ values; never
  // where standard error is the file an output is written to in place
  // (BlnSharesError), whose content the line would land amid.
  static bool ShownFor(int IntShow, bool BlnSharesError) {
    return !BlnSharesError && (IntShow == SHOW_ON || (IntShow == SHOW_AUTO && StandardErrorIsTerminal()));
  }

  // Starts a stage of the run and draws its line at once: StrWhat says what
  // is done ("blendrows: reading 2 classes"), LngTotalBytes and LngTotalRows
  // are the stage's totals (-1 when not known; the line then shows what is
  // done without "of").
  void Stage(const std::string& StrWhat, long long LngTotalBytes, long long LngTotalRows);

  // The stage's bytes and rows done so far; the line is redrawn when it was
  // last drawn a while ago.
  void Update(long long LngBytes, long long LngRows);

  // Removes the line from the screen, so that a message can follow; the
  // next Update draws it again.
  void Clear();

  bool Shown() const { return MbrBlnShown; }

 private:
  using TClock = std::chrono::steady_clock;

  void Draw();

  bool MbrBlnShown;
  std::string MbrStrWhat;
  long long MbrLngTotalBytes;
  long long MbrLngTotalRows;
  long long MbrLngBytes;
  long long MbrLngRows;
  TClock::time_point MbrTimStart;
  TClock::time_point MbrTimDrawn;
  std::size_t MbrNdxDrawn;  // the width of the line on the screen, 0 when none is
  std::string MbrStrLine;   // the line being put together, kept from draw to draw
};

#endif
