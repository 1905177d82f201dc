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

  // Performative "unknown", 16 pair slots, no pairs. Every value the parser
  // reads starts as one of these.
  TKQstructure();
  // Requires: StrPerformative given. Copies it; 16 slots, no pairs.
  explicit TKQstructure(const char* StrPerformative);
  // Deep copy with exactly count slots (zero slots when there are no pairs).
  // Works to any depth without recursion.
  TKQstructure(const TKQstructure& Other);
  // Deep copy into this structure (capacity becomes Other.count) and returns
  // it; assigning a structure to itself changes nothing. Other may be a part
  // of this structure: the copy is made before the old tree is released.
  TKQstructure& operator=(const TKQstructure& Other);
  // Destroys the performative, every keyword and value, and the slots, to any
  // depth without recursion.
  ~TKQstructure();

  // Adds (copy of StrKeyword, PtrValue) after the present pairs, or replaces
  // the value of a present keyword in place (the old value is destroyed, the
  // stored keyword keeps its first spelling). Full slots double, to at least 16.
  // Requires: PtrValue not null (consistency check); the structure takes it
  // over, even when an allocation fails.
  void SetValue(const char* StrKeyword, TKQstructure* PtrValue);
  // Sets an atom holding a copy of StrText.
  void SetText(const char* StrKeyword, const char* StrText);
  // Sets an atom holding NdxValue in decimal ("-5").
  void SetInteger(const char* StrKeyword, int NdxValue);
  // Sets an atom holding DblValue in fixed notation with six decimals
  // ("2.500000"), however large the magnitude (1e300 gives all 301 digits).
  // Infinities give "inf" and "-inf", every NaN gives "nan": the texts that
  // ExpectNumber reads back.
  void SetNumber(const char* StrKeyword, double DblValue);
  // Sets the atom "true" or "false".
  void SetBoolean(const char* StrKeyword, bool BlnValue);

  // The value of the pair whose keyword matches, or null. Pairs are searched
  // from the last to the first. The structure keeps ownership; the pointer is
  // valid until that pair is replaced or removed or the structure destroyed.
  TKQstructure* FindValue(const char* StrKeyword) const;
  // As FindValue, for a keyword the caller knows to be present (consistency
  // check otherwise).
  TKQstructure* GetValue(const char* StrKeyword) const;
  // Removes and destroys the matching pair, if any; the last pair moves into
  // its slot, so the order of the rest changes. capacity stays.
  void RemoveValue(const char* StrKeyword);

  // The value of the keyword (owned by the structure); throws Error
  // (type = invalid-message, expected = keyword) when it is absent.
  TKQstructure* ExpectValue(const char* StrKeyword) const;
  // Throws Error (type = invalid-message, expected = keyword) when the keyword
  // is absent, or, when StrExpected is neither null nor empty and differs
  // case-insensitively from the value's performative (the atom's text or the
  // list's performative word), Error (type = invalid-message, tag = keyword,
  // expected-value = StrExpected). The structure is never changed.
  void ExpectPair(const char* StrKeyword, const char* StrExpected) const;

  // "true"/"false" in any letter case; otherwise throws Error
  // (type = type-error, expected = boolean).
  static bool ExpectBoolean(const char* StrText);
  // The leading decimal integer of StrText: white space skipped, an optional
  // sign, then digits; trailing text ignored ("12abc" gives 12). A text without
  // one, or whose value lies outside -2147483648..2147483647, throws Error
  // (type = invalid-message, integer-expected = StrText).
  static int ExpectInteger(const char* StrText);
  // The leading number of StrText as the C library's text-to-double conversion
  // reads it (white space skipped, trailing text ignored; "inf" and "nan"
  // accepted). A text without one throws Error (type = invalid-message,
  // number-expected = StrText); a magnitude too large for a double gives an
  // infinity of its sign ("1e999": inf), one too small the nearest double
  // (possibly 0).
  static double ExpectNumber(const char* StrText);
  // ExpectInteger / ExpectNumber for texts known to be well formed; a failed
  // conversion is a consistency-check failure.
  static int AsInteger(const char* StrText);
  static double AsNumber(const char* StrText);
  // A new "error" structure with the pair type = StrType; the caller owns it.
  static TKQstructure* MakeError(const char* StrType);

  // Reads one value (a word, or "(" word { ":" keyword value } ")") from
  // *PtrCursor and advances the cursor just past it. Returns a new structure
  // owned by the caller, or null when the text is faulty; then nothing is
  // leaked and the cursor rests just past the token at which the fault was
  // found. A word missing where one is required is first reported on the
  // standard error stream as "special character unexpected". Nesting is
  // limited only by memory: nothing recurses.
  static TKQstructure* Parse(const char** PtrCursor);
  // Parse, then requires that only separators remain (the cursor then rests
  // at the end of the text); null otherwise, with nothing leaked.
  static TKQstructure* ParseMessage(const char** PtrCursor);

  // Writes the text form: a structure without pairs as its performative
  // alone, otherwise "(" performative, " :" keyword " " value per pair, ")".
  // No line end. The parameterless forms write to the standard output stream;
  // PrintLine adds a line end and flushes. Works to any depth.
  void Print() const;
  void PrintLine() const;
  void Print(std::ostream& Out) const;

  char* performative;   // owned, never null
  TKQpair* pairs;       // owned array of capacity slots, the first count in use
  int capacity;         // slots allocated
  int count;            // slots in use, never above capacity

 private:
  // A structure holding a copy of StrPerformative and NdxCapacity free slots.
  TKQstructure(const char* StrPerformative, int NdxCapacity);
  // Destroys every pair (keywords and values, to any depth); count becomes 0.
  void ReleasePairs() noexcept;
  // Requires: no pairs, at least Source.count slots. Deep-copies Source's pairs.
  // On failure the pairs copied so far stay in place for the caller to release.
  void CopyPairsFrom(const TKQstructure& Source);
};

// Skips separators (every byte outside '!' to '~') and returns the next token
// at *PtrCursor as a new[] text owned by the caller, advancing the cursor past
// it: the empty text at the end (the cursor stays there), one character of
// StrSpecial on its own, or a word (a run of characters from '!' to '~' that
// are not in StrSpecial or are ':'; so a:b is one word).
char* NextToken(const char** PtrCursor, const char* StrSpecial);

// True when ChrFirst, the first character of a token, begins a word (a
// character from '!' to '~' other than "(", ")" and ":"); for anything else (a
// special character, or the terminator at the end of the text) writes "special
// character unexpected" and a line end to the standard error stream and
// returns false.
bool CheckWord(char ChrFirst);

// Joins words 1 to NdxCount - 1, each followed by one blank, into a new[] text
// owned by the caller (the empty text when NdxCount <= 1).
char* JoinArguments(int NdxCount, const char* const* DyaStrWords);

#endif
