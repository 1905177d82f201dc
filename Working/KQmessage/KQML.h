#ifndef WORKING_KQMESSAGE_KQML_H
#define WORKING_KQMESSAGE_KQML_H

#include <iosfwd>

class TKQstructure;

// One keyword/value pair of a message. Both members are owned by the
// structure that holds the pair.
struct TKQpair {
  char* keyword;          // without its leading colon, in the case first set
  TKQstructure* value;    // never null: an atom or a nested list
};

// A message in the manner of KQML: a performative word followed by
// keyword/value pairs whose values are again structures. An atom is a
// structure without pairs whose performative holds its whole text (a word,
// an integer, a number, "true" or "false"). Keywords are unique under the
// library's case-insensitive comparison. A structure owns its whole tree.
class TKQstructure {
 public:
  // Thrown by the checked readers. reply is a new "error" structure; the
  // handler that catches the error takes it over and destroys it. Copying an
  // Error copies the pointer only.
  struct Error {
    TKQstructure* reply;
  };

  // Performative "unknown", 16 pair slots, no pairs.
  TKQstructure();
  // Requires: StrPerformative given. Copies it; 16 slots, no pairs.
  explicit TKQstructure(const char* StrPerformative);
  // Deep copy with exactly count slots (zero slots when there are no pairs).
  TKQstructure(const TKQstructure& Other);
  // Deep copy; assigning a structure to itself changes nothing.
  TKQstructure& operator=(const TKQstructure& Other);
  // Destroys the performative, every keyword and value, and the slots.
  ~TKQstructure();

  // Adds (copy of StrKeyword, PtrValue), or replaces the value of a present
  // keyword in place (the stored keyword keeps its first spelling).
  // Requires: PtrValue not null (consistency check); the structure takes it over.
  void SetValue(const char* StrKeyword, TKQstructure* PtrValue);
  // Sets an atom holding a copy of StrText.
  void SetText(const char* StrKeyword, const char* StrText);
  // Sets an atom holding NdxValue in decimal ("-5").
  void SetInteger(const char* StrKeyword, int NdxValue);
  // Sets an atom holding DblValue in fixed notation with six decimals
  // ("2.500000"), however large the magnitude.
  void SetNumber(const char* StrKeyword, double DblValue);
  // Sets the atom "true" or "false".
  void SetBoolean(const char* StrKeyword, bool BlnValue);

  // The value of the pair whose keyword matches, or null. The structure keeps
  // ownership; the pointer is valid until that pair is replaced or removed.
  TKQstructure* FindValue(const char* StrKeyword) const;
  // As FindValue, for a keyword the caller knows to be present (consistency
  // check otherwise).
  TKQstructure* GetValue(const char* StrKeyword) const;
  // Removes the matching pair, if any; the last pair moves into its slot.
  void RemoveValue(const char* StrKeyword);

  // The value of the keyword; throws Error ("invalid-message", "expected")
  // when it is absent.
  TKQstructure* ExpectValue(const char* StrKeyword) const;
  // Throws Error when the keyword is absent, or when StrExpected is not empty
  // and differs (case-insensitively) from the value's performative.
  void ExpectPair(const char* StrKeyword, const char* StrExpected) const;

  // "true"/"false" in any letter case; otherwise throws Error ("type-error").
  static bool ExpectBoolean(const char* StrText);
  // The leading decimal integer of StrText (white space skipped, trailing text
  // ignored). A text without one, or whose value lies outside the 32-bit range,
  // throws Error ("invalid-message", "integer-expected").
  static int ExpectInteger(const char* StrText);
  // The leading number of StrText; throws Error ("invalid-message",
  // "number-expected") when there is none.
  static double ExpectNumber(const char* StrText);
  // ExpectInteger / ExpectNumber for texts known to be well formed; a failed
  // conversion is a consistency-check failure.
  static int AsInteger(const char* StrText);
  static double AsNumber(const char* StrText);
  // A new "error" structure with the pair type = StrType; the caller owns it.
  static TKQstructure* MakeError(const char* StrType);

  // Reads one value from *PtrCursor and advances the cursor just past it.
  // Returns a new structure owned by the caller, or null when the text is
  // faulty (nothing is leaked; a word missing where one is required is also
  // reported on the standard error stream). Nesting is limited only by memory.
  static TKQstructure* Parse(const char** PtrCursor);
  // Parse, then requires that only separators remain; null otherwise.
  static TKQstructure* ParseMessage(const char** PtrCursor);

  // Writes the text form to Out (the standard output stream for the
  // parameterless forms); PrintLine adds a line end and flushes.
  void Print() const;
  void PrintLine() const;
  void Print(std::ostream& Out) const;

  char* performative;   // owned, never null
  TKQpair* pairs;       // owned array of capacity slots, the first count in use
  int capacity;
  int count;
};

// Returns the next token at *PtrCursor as a new[] text owned by the caller and
// advances the cursor past it: the empty text at the end, one character of
// StrSpecial on its own, or a word (which may hold ':').
char* NextToken(const char** PtrCursor, const char* StrSpecial);

// True when ChrFirst, the first character of a token, begins a word; for a
// special character or the end of the text writes "special character
// unexpected" to the standard error stream and returns false.
bool CheckWord(char ChrFirst);

// Joins words 1 to NdxCount - 1, each followed by one blank, into a new[] text
// owned by the caller (the empty text when NdxCount <= 1).
char* JoinArguments(int NdxCount, const char* const* DyaStrWords);

#endif
