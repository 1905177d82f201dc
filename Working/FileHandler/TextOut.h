#ifndef WORKING_FILEHANDLER_TEXTOUT_H
#define WORKING_FILEHANDLER_TEXTOUT_H

// The text writer: text on its way to a file, gathered in a block that is
// handed on when it grows large, numbers formatted in place without a stream
// per value, and the bracketed forms of the syntax put together in it.
// Internal to the library.

#include <cstddef>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

#include "Working/FileHandler/NumberText.h"
#include "Working/FileHandler/RowWriter.h"

class TLabelList;

namespace FileHandler {

class TTextOut {
 public:
  // Hands the blocks to FunWrite with PtrContext (see TWriteBytes).
  TTextOut(TWriteBytes FunWrite, void* PtrContext);
  // Writes the blocks to Out, which must outlive the object; a failed write
  // shows in Out's state. Out is never flushed, except by Push.
  explicit TTextOut(std::ostream& Out);
  // Holds the text instead of handing it on, for a writer that cannot hand
  // it on yet (PutHeld hands it on later): the blocks begin small, so that
  // many such writers cost little each, and each next one is twice the
  // size, up to a few megabytes; none is ever copied to grow.
  struct THold {
    std::size_t NdxFirst = 1 << 9;  // the first block's size
  };
  explicit TTextOut(THold Hold);
  // Hands on what is left.
  ~TTextOut();
  TTextOut(const TTextOut&) = delete;
  TTextOut& operator=(const TTextOut&) = delete;

  void Put(char ChrText) {
    *MbrPtrNext++ = ChrText;
    if (MbrPtrNext >= MbrPtrFull) Flush();
  }
  void Put(std::string_view StrText);
  // At most 15 significant digits in general notation, as a stream at
  // precision 15 writes the value ("0.5", "1", "1e-07").
  void PutGeneral(double DblValue) {
    MbrPtrNext = FormatGeneral15(MbrPtrNext, DblValue);
    if (MbrPtrNext >= MbrPtrFull) Flush();
  }
  // As PutGeneral where its 15 digits read back as DblValue, else the fewest
  // digits that do: every double exactly.
  void PutExact(double DblValue) {
    MbrPtrNext = FormatExact(MbrPtrNext, DblValue);
    if (MbrPtrNext >= MbrPtrFull) Flush();
  }
  // NdxCount values of DyaDblValues as PutGeneral writes them, each followed
  // by a blank.
  void PutGeneralValues(const double* DyaDblValues, int NdxCount);
  // Fixed notation with NdxPrecision digits after the point ("%.*f"), in full.
  void PutFixed(double DblValue, int NdxPrecision);
  // A number in written form, as PutGeneral writes its value (one kept as
  // its bits as PutExact writes it).
  void PutWritten(TWritten LngWritten) {
    MbrPtrNext = PutWrittenText(MbrPtrNext, LngWritten);
    if (MbrPtrNext >= MbrPtrFull) Flush();
  }
  // A row of an unlabelled data set in written form, as the writer lays it
  // out: NdxInputs numbers then NdxOutputs numbers of DyaLngNumbers, each
  // followed by a blank, two blanks between the groups, a line end.
  void PutWrittenRow(const TWritten* DyaLngNumbers, int NdxInputs, int NdxOutputs);
  // A row of a labelled data set in written form: NdxInputs numbers of
  // DyaLngNumbers, each followed by a blank, two blanks, then the writer's
  // text of its label list (NdxLabelBytes at PtrLabels), a line end.
  void PutWrittenLabelledRow(const TWritten* DyaLngNumbers, int NdxInputs, const char* PtrLabels, int NdxLabelBytes);
  // The most bytes PutWrittenRow writes for a row of NdxInputs and
  // NdxOutputs numbers (both >= 0); PutWrittenLabelledRow writes at most
  // those of NdxInputs and no outputs, and the label text.
  static std::size_t WrittenRowBound(int NdxInputs, int NdxOutputs) {
    return (static_cast<std::size_t>(NdxInputs) + static_cast<std::size_t>(NdxOutputs)) * (NDX_NUMBER_TEXT_MAX + 1) +
           3;
  }
  // Decimal digits, "-" when negative ("%ld").
  void PutInteger(int NdxValue);
  // The common label list (short names, values that PutFixed9Text formats)
  // as EmitLabelList writes it, put together in the room left without a
  // check per piece. False, having written nothing, for any other list.
  bool PutLabelListInPlace(const TLabelList* PtrLabels);

  // Room for NdxBytes bytes put together in place from the pointer
  // returned, which Advance then ends; null when a piece that large does not
  // fit a block (the caller puts it piece by piece).
  char* Reserve(std::size_t NdxBytes) {
    if (Room() >= NdxBytes) return MbrPtrNext;
    if (NdxBytes > LargestPiece() + NDX_SLACK) return nullptr;
    Flush();
    RoomFor(NdxBytes);
    return MbrPtrNext;
  }
  // The bytes put at Reserve's pointer end at PtrEnd.
  void Advance(char* PtrEnd) {
    MbrPtrNext = PtrEnd;
    if (MbrPtrNext >= MbrPtrFull) Flush();
  }

  // Hands on everything Held holds (a writer made with THold), after what
  // this one holds, and leaves Held empty.
  void PutHeld(TTextOut& Held);
  // A holding writer only: holds everything Other (another one) holds,
  // after what it holds itself, its blocks taken over, none copied; Other
  // is left empty.
  void TakeHeld(TTextOut& Other);

  // Hands the block on (a holding writer keeps it and starts the next);
  // false once a write has failed (nothing is handed on after that).
  bool Flush();
  // Flush, and over a stream the stream's flush too: the bytes so far have
  // then reached the system. False once a write has failed.
  bool Push();
  // 0, or the reason the first failed write gave (-1 for a stream).
  int Reason() const { return MbrNdxReason; }
  // The bytes put so far, handed on or not.
  long long Written() const { return MbrLngHanded + (MbrPtrNext - MbrDyaChrBlock.get()); }

 private:
  static constexpr std::size_t NDX_BLOCK = 1 << 16;
  // A holding writer's first and largest blocks.
  static constexpr std::size_t NDX_FIRST_HELD = 1 << 9;
  static constexpr std::size_t NDX_LARGEST_HELD = std::size_t{1} << 24;
  // Room past a full block for one number and one character, which are
  // formatted in place before the block is handed on.
  static constexpr std::size_t NDX_SLACK = NDX_NUMBER_TEXT_MAX + 1;

  static int WriteToStream(void* PtrContext, const char* PtrBytes, int NdxBytes);
  // Hands NdxBytes bytes on unless a write has failed before.
  void Write(const char* PtrBytes, std::size_t NdxBytes);
  // A new empty block of NdxSize bytes (and the slack past it).
  void NewBlock(std::size_t NdxSize);
  // The bytes from MbrPtrNext to the end of the block's slack.
  std::size_t Room() const { return static_cast<std::size_t>(MbrPtrFull + NDX_SLACK - MbrPtrNext); }
  // After Flush: a holding writer's block made large enough for NdxBytes.
  void RoomFor(std::size_t NdxBytes);
  // The most bytes that one piece put together in place may take.
  std::size_t LargestPiece() const { return MbrBlnHold ? NDX_LARGEST_HELD : MbrNdxBlock; }

  TWriteBytes MbrFunWrite;
  void* MbrPtrContext;
  std::ostream* MbrPtrStream;              // the stream written to, or null
  int MbrNdxReason;
  bool MbrBlnHold;                         // the text is held, not handed on
  std::size_t MbrNdxBlock;                 // the block's size, less the slack
  std::unique_ptr<char[]> MbrDyaChrBlock;  // MbrNdxBlock + NDX_SLACK bytes
  char* MbrPtrNext;                        // where the next byte goes
  char* MbrPtrFull;                        // MbrNdxBlock bytes in: time to hand on
  long long MbrLngHanded;                  // bytes handed on (or refused, or held in full blocks) so far
  // A holding writer's full blocks and the bytes each holds.
  std::vector<std::pair<std::unique_ptr<char[]>, std::size_t>> MbrDyaHeld;
};

// The bracketed forms of the syntax. BlnBracket off gives the bare form of a
// label list.

// "[Name]" and a line end; bare: the name and a blank.
void EmitBlockStart(TTextOut& Out, std::string_view StrName, bool BlnBracket);
// "[~Name]" and a line end; nothing when StrName is null.
void EmitEndTag(TTextOut& Out, const char* StrName);
// "[FormatVersion = 1.0]" and an empty line.
void EmitFormatVersion(TTextOut& Out);
// "[Key = Value]" and a line end; bare: "Key=Value" and a blank.
void EmitTextEntry(TTextOut& Out, std::string_view StrKey, std::string_view StrValue, bool BlnBracket);
// As EmitTextEntry with the integer in decimal.
void EmitIntegerEntry(TTextOut& Out, std::string_view StrKey, int NdxValue, bool BlnBracket);
// As EmitTextEntry with DblValue in fixed notation at NdxPrecision.
void EmitNumberEntry(TTextOut& Out, std::string_view StrKey, double DblValue, int NdxPrecision, bool BlnBracket);
// "[", each label as "name " (value exactly 1.0) or "name=value " (value
// "%.*f" at precision 9), then "] ". A null list is an empty one.
void EmitLabelList(TTextOut& Out, const TLabelList* PtrLabels);

}  // namespace FileHandler

#endif
