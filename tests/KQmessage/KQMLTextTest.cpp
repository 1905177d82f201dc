// The text form of messages: tokens, parsing, printing and joining words.
#include "Working/KQmessage/KQML.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Collects what is written to a standard stream while it lives.
class TStreamCapture {
 public:
  // rdbuf puts the buffer of MbrText into the stream and returns the one it replaces, so a single
  // initialiser both redirects the stream and remembers how to undo it.
  explicit TStreamCapture(std::ostream& Stream) : MbrStream(Stream), MbrPtrOld(Stream.rdbuf(MbrText.rdbuf())) {}
  // The destructor body runs before the members are destroyed, so the stream has its own buffer
  // back before the one in MbrText disappears.
  ~TStreamCapture() { MbrStream.rdbuf(MbrPtrOld); }
  std::string Text() const { return MbrText.str(); }

 private:
  // Members are initialised in the order declared here. MbrText must come before MbrPtrOld, whose
  // initialiser already hands the buffer of MbrText to the stream.
  std::ostream& MbrStream;
  std::ostringstream MbrText;
  std::streambuf* MbrPtrOld;
};

// Prints into a stream of its own, so it works unchanged while a TStreamCapture holds a standard
// stream.
std::string Printed(const TKQstructure& Message) {
  std::ostringstream Out;
  Message.Print(Out);
  return Out.str();
}

// Same performatives, keywords, values and order, to any depth.
bool SameTree(const TKQstructure& First, const TKQstructure& Second) {
  // Node pairs still to be compared wait in this vector instead of on the call stack, so depth
  // costs heap memory only. The vector holds bare pointers into both trees, which must stay
  // unchanged meanwhile.
  std::vector<std::pair<const TKQstructure*, const TKQstructure*>> DyaPending{{&First, &Second}};
  while (!DyaPending.empty()) {
    // This copies the two pointers out, so they stay valid after pop_back and while new pairs are
    // added.
    auto [PtrFirst, PtrSecond] = DyaPending.back();
    DyaPending.pop_back();
    if (std::strcmp(PtrFirst->performative, PtrSecond->performative) != 0) return false;
    // The counts must agree before the loop, which indexes both pair arrays with the count of the
    // first.
    if (PtrFirst->count != PtrSecond->count) return false;
    for (int NdxPair = 0; NdxPair < PtrFirst->count; ++NdxPair) {
      // The comparison is exact in letter case, stricter than keyword lookup: trees with :K and :k
      // differ here. Capacities are not compared.
      if (std::strcmp(PtrFirst->pairs[NdxPair].keyword, PtrSecond->pairs[NdxPair].keyword) != 0) return false;
      DyaPending.emplace_back(PtrFirst->pairs[NdxPair].value, PtrSecond->pairs[NdxPair].value);
    }
  }
  return true;
}

std::vector<std::string> AllTokens(const char* StrText, const char* StrSpecial) {
  std::vector<std::string> DyaStrTokens;
  const char* PtrCursor = StrText;
  for (;;) {
    // Each token is a new array that the caller must release with delete[], including the empty
    // one that marks the end of the text.
    std::unique_ptr<char[]> StrToken(NextToken(&PtrCursor, StrSpecial));
    if (StrToken[0] == '\0') break;
    DyaStrTokens.emplace_back(StrToken.get());
  }
  EXPECT_EQ(PtrCursor, StrText + std::strlen(StrText)) << "the empty token leaves the cursor at the end";
  return DyaStrTokens;
}

TEST(KQMLTextTest, NextTokenSplitsWordsAndSpecialCharacters) {
  struct Case {
    const char* StrText;
    const char* StrSpecial;
    std::vector<std::string> DyaStrTokens;
  };
  // A special character is a token of its own only where a token begins: in "::x:" both leading
  // colons stand alone, but the last one belongs to x. Some literals are split in two because a
  // hexadecimal escape would otherwise swallow the b or c after it as further digits.
  const Case Cases[] = {
      {"  (query :from a)", "():", {"(", "query", ":", "from", "a", ")"}},
      {"a:b(c", "():", {"a:b", "(", "c"}},      // ':' inside a word is ordinary
      {"::x:", "():", {":", ":", "x:"}},
      {"(x)", "", {"(x)"}},                     // no specials: one word
      {"a b", "", {"a", "b"}},
      {"a\x7f" "b\xc8" "c\td\r\ne", "():", {"a", "b", "c", "d", "e"}},  // 127 and high bytes separate
      {"!~", "():", {"!~"}},
      {"", "():", {}},
      {" \t\n", "():", {}},
  };
  for (const Case& Each : Cases) {
    EXPECT_EQ(AllTokens(Each.StrText, Each.StrSpecial), Each.DyaStrTokens) << '"' << Each.StrText << '"';
  }

  const char* StrText = "word rest";
  const char* PtrCursor = StrText;
  std::unique_ptr<char[]> StrToken(NextToken(&PtrCursor, "():"));
  EXPECT_STREQ(StrToken.get(), "word");
  // The cursor is on the blank, not past it; the next call skips it.
  EXPECT_EQ(PtrCursor, StrText + 4);  // on the first character not taken
}

TEST(KQMLTextTest, CheckWordRefusesSpecialCharactersAndTheEnd) {
  for (char ChrFirst : {'a', '!', '~', '-', '0'}) {
    // A new capture for each character, so the text checked is that of this one call.
    TStreamCapture Errors(std::cerr);
    EXPECT_TRUE(CheckWord(ChrFirst)) << ChrFirst;
    EXPECT_EQ(Errors.Text(), "");
  }
  // The null character is what the empty token at the end of a text begins with, so running out of
  // text is refused in the same way as a misplaced special character.
  for (char ChrFirst : {'(', ')', ':', '\0'}) {
    TStreamCapture Errors(std::cerr);
    // The cast makes the null character readable in a failure message, as 0.
    EXPECT_FALSE(CheckWord(ChrFirst)) << static_cast<int>(ChrFirst);
    EXPECT_EQ(Errors.Text(), "special character unexpected\n");
  }
}

// A null StrPrinted marks a faulty text; BlnMessage tells whether the fault
// is one that is reported on the standard error stream.
struct ParseCase {
  const char* StrText;
  const char* StrPrinted;
  bool BlnMessage;
};

// The two kinds of fault differ in their report. In "(x :k :j v)" a colon stands where a value
// word is due, which is reported; in "(x y)" the word y stands where a colon or parenthesis is
// due, which is refused silently. In "(x:k v)" the first word is x:k, so v is the misfit, while
// the byte 0x80 in the split literal ends the word a and lets the colon after it begin a token.
const ParseCase PARSE_CASES[] = {
    {"  (query :from a :body (count :item x) )", "(query :from a :body (count :item x))", false},
    {"( note : to b )", "(note :to b)", false},
    {"(note:to b)", nullptr, false},  // note:to is one word, then b
    {"(note)", "note", false},
    {"hello", "hello", false},
    {" \n hello \t", "hello", false},
    {"(x :k 1 :K 2)", "(x :k 2)", false},
    {"(x :K 1 :k (y :z 2) :j 3)", "(x :K (y :z 2) :j 3)", false},
    {"(x :k (y :z 1) :k 2)", "(x :k 2)", false},  // a replaced list is released
    {"(x :k a:b)", "(x :k a:b)", false},
    {"(x:k v)", nullptr, false},
    {"(a\x80:k\x7f" "b)", "(a :k b)", false},
    {"(a :b (c :d (e :f g)))", "(a :b (c :d (e :f g)))", false},
    // A word is required.
    {"(x :k)", nullptr, true},
    {"(x :k :j v)", nullptr, true},
    {"(x : )", nullptr, true},
    {"(x :(k v))", nullptr, true},
    {"((x))", nullptr, true},
    {"(", nullptr, true},
    {")", nullptr, true},
    {":", nullptr, true},
    {"", nullptr, true},
    {" \t\r\n", nullptr, true},
    {"(a :b (c :d (e :f", nullptr, true},
    // ":" or ")" is required.
    {"(x", nullptr, false},
    {"(x y)", nullptr, false},
    {"(x :k v w)", nullptr, false},
    {"(x :k v (y))", nullptr, false},
    {"(a :b (c :d (e :f g", nullptr, false},
};

TEST(KQMLTextTest, ParseMessageReadsOrRefusesEachText) {
  for (const ParseCase& Case : PARSE_CASES) {
    const char* PtrCursor = Case.StrText;
    // Captures from before the first parse, so the second parse of the printed text must not
    // report anything either.
    TStreamCapture Errors(std::cerr);
    std::unique_ptr<TKQstructure> PtrMessage(TKQstructure::ParseMessage(&PtrCursor));
    if (Case.StrPrinted == nullptr) {
      EXPECT_EQ(PtrMessage, nullptr) << '"' << Case.StrText << '"';
    } else if (PtrMessage == nullptr) {
      ADD_FAILURE() << "refused \"" << Case.StrText << '"';
    } else {
      EXPECT_EQ(Printed(*PtrMessage), Case.StrPrinted);
      EXPECT_EQ(*PtrCursor, '\0') << Case.StrText;
      // Printing gives back a text that parses to the same structure.
      const std::string StrPrinted = Printed(*PtrMessage);
      // The cursor points into StrPrinted, which therefore has to outlive the second parse.
      const char* PtrAgain = StrPrinted.c_str();
      std::unique_ptr<TKQstructure> PtrAgainMessage(TKQstructure::ParseMessage(&PtrAgain));
      // A failed ASSERT leaves the test at once; the owning pointers and the capture still clean
      // up on the way out.
      ASSERT_NE(PtrAgainMessage, nullptr) << StrPrinted;
      EXPECT_TRUE(SameTree(*PtrMessage, *PtrAgainMessage)) << StrPrinted;
    }
    EXPECT_EQ(Errors.Text(), Case.BlnMessage ? "special character unexpected\n" : "")
        << '"' << Case.StrText << '"';
  }
}

// A long list finds a repeated keyword by an index of its own: the pairs are
// still the ones SetValue makes, a keyword met again in any case keeping its
// first slot and spelling and taking the last value, nested lists included.
TEST(KQMLTextTest, LongListsParseAsSetValueBuildsThem) {
  for (const int NdxKeywords : {15, 16, 17, 40, 300}) {
    // Adds the list length to any failure message, since the same checks run for each length.
    SCOPED_TRACE(NdxKeywords);
    std::string StrText = "(long";
    TKQstructure Expected("long");
    for (int Ndx = 0; Ndx < NdxKeywords; ++Ndx) {
      // Every third keyword repeats an earlier one, in upper case, once
      // the list has a few.
      const std::string StrKeyword = Ndx % 3 == 2 ? "K" + std::to_string(Ndx / 2) : "k" + std::to_string(Ndx);
      // At index 8 the keyword is K4, which meets the k4 of index 4 again: slot and spelling stay
      // those of k4, and the value becomes v8.
      const std::string StrValue = "v" + std::to_string(Ndx);
      if (Ndx % 7 == 6) {
        // The nested list repeats its own keyword as :a and :A, so it must end up as (in :a x),
        // which is how the expected list is built directly. At index 20 such a list comes under
        // K10 and replaces the plain word stored for k10.
        StrText += " :" + StrKeyword + " (in :a " + StrValue + " :A x)";
        TKQstructure* PtrInner = new TKQstructure("in");
        PtrInner->SetText("a", "x");
        // Expected takes over the nested list and releases any value it held for that keyword.
        Expected.SetValue(StrKeyword.c_str(), PtrInner);
      } else {
        StrText += " :" + StrKeyword + " " + StrValue;
        Expected.SetText(StrKeyword.c_str(), StrValue.c_str());
      }
    }
    StrText += ")";
    const char* PtrCursor = StrText.c_str();
    std::unique_ptr<TKQstructure> PtrMessage(TKQstructure::ParseMessage(&PtrCursor));
    ASSERT_NE(PtrMessage, nullptr);
    // Comparing the printed forms checks slot order, first spelling and last value at once.
    EXPECT_EQ(Printed(*PtrMessage), Printed(Expected));
  }
}

TEST(KQMLTextTest, ParseStopsAfterOneValueAndParseMessageWantsNothingMore) {
  struct Case {
    const char* StrText;
    const char* StrPrinted;     // of Parse
    std::size_t NdxRest;        // where Parse leaves the cursor
    bool BlnMessage;            // whether ParseMessage accepts the text
  };
  // Parse takes one value and leaves the cursor on the next character unread: "(a :k v)" is 8
  // characters long, so the rest begins at 8 whatever follows. ParseMessage reads the same value
  // but then accepts nothing except white space.
  const Case Cases[] = {
      {"hello world", "hello", 5, false},
      {"(a :k v) rest", "(a :k v)", 8, false},
      {"(a :k v))", "(a :k v)", 8, false},
      {"(a :k v)(b)", "(a :k v)", 8, false},
      {"a(", "a", 1, false},
      {"(a :k v) \t\n ", "(a :k v)", 8, true},
  };
  for (const Case& Each : Cases) {
    TStreamCapture Errors(std::cerr);
    const char* PtrCursor = Each.StrText;
    std::unique_ptr<TKQstructure> PtrValue(TKQstructure::Parse(&PtrCursor));
    ASSERT_NE(PtrValue, nullptr) << Each.StrText;
    EXPECT_EQ(Printed(*PtrValue), Each.StrPrinted);
    EXPECT_EQ(PtrCursor, Each.StrText + Each.NdxRest) << Each.StrText;

    // Parse has moved the cursor, so it must be set back to the start before the second reading.
    PtrCursor = Each.StrText;
    std::unique_ptr<TKQstructure> PtrMessage(TKQstructure::ParseMessage(&PtrCursor));
    EXPECT_EQ(PtrMessage != nullptr, Each.BlnMessage) << Each.StrText;
    EXPECT_EQ(Errors.Text(), "");
  }

  // After a fault the cursor rests just past the offending token.
  const char* StrFaulty = "(x y) z";
  const char* PtrCursor = StrFaulty;
  EXPECT_EQ(TKQstructure::Parse(&PtrCursor), nullptr);
  // The word y at position 3 is the misfit and has been taken, so the cursor is at 4, on the
  // closing parenthesis.
  EXPECT_EQ(PtrCursor, StrFaulty + 4);
}

TEST(KQMLTextTest, PrintedWordsComeBackUnchanged) {
  TKQstructure Message("tell");
  Message.SetText("from", "agent-1");
  // All of this punctuation is ordinary inside a word; only parentheses and a leading colon would
  // break it up.
  Message.SetText("odd", "!#$%&'*+,-./;<=>?@[\\]^_`{|}~");
  Message.SetText("colon", "a:b:");
  Message.SetInteger("count", -5);
  // The number is kept as the text 2.500000, and it is this text that must come back, not the
  // shorter 2.5.
  Message.SetNumber("ratio", 2.5);
  Message.SetBoolean("done", true);
  auto* PtrInner = new TKQstructure("inner:x");
  PtrInner->SetText("Key", "Value");
  // A list that lost its only pair prints as a bare word and is parsed back as an atom. SameTree
  // still finds them equal, because both have a count of 0.
  auto* PtrEmptied = new TKQstructure("emptied");
  PtrEmptied->SetText("gone", "x");
  PtrEmptied->RemoveValue("gone");
  PtrInner->SetValue("emptied", PtrEmptied);
  Message.SetValue("inner", PtrInner);

  const std::string StrText = Printed(Message);
  EXPECT_EQ(StrText,
            "(tell :from agent-1 :odd !#$%&'*+,-./;<=>?@[\\]^_`{|}~ :colon a:b: :count -5 :ratio 2.500000"
            " :done true :inner (inner:x :Key Value :emptied emptied))");
  const char* PtrCursor = StrText.c_str();
  std::unique_ptr<TKQstructure> PtrBack(TKQstructure::ParseMessage(&PtrCursor));
  ASSERT_NE(PtrBack, nullptr);
  EXPECT_TRUE(SameTree(Message, *PtrBack));

  // Texts that are not words do not survive the trip.
  TKQstructure Spaced("x");
  // The value prints as "(x :k a b)", where b stands in the place of a colon or closing
  // parenthesis, so the text is refused. Neither SetText nor Print quotes or rejects such a value.
  Spaced.SetText("k", "a b");
  const std::string StrSpaced = Printed(Spaced);
  PtrCursor = StrSpaced.c_str();
  EXPECT_EQ(TKQstructure::ParseMessage(&PtrCursor), nullptr);
}

TEST(KQMLTextTest, PrintWritesToStandardOutput) {
  std::unique_ptr<TKQstructure> PtrReply(TKQstructure::MakeError("file-read-error"));
  TStreamCapture Output(std::cout);
  // Print ends without a line break and PrintLine adds one, which is why the first two replies
  // stand on the same line in the expected text.
  PtrReply->Print();
  PtrReply->PrintLine();
  TKQstructure("atom").PrintLine();
  EXPECT_EQ(Output.Text(), "(error :type file-read-error)(error :type file-read-error)\natom\n");
}

TEST(KQMLTextTest, JoinArgumentsMakesOneParsableText) {
  const char* Words[] = {"prog", "(note", ":to", "b)"};
  // The first word, the program name, is left out, and each later word is followed by a blank. The
  // blank at the end does no harm, as ParseMessage allows white space after the value.
  std::unique_ptr<char[]> StrJoined(JoinArguments(4, Words));
  EXPECT_STREQ(StrJoined.get(), "(note :to b) ");
  const char* PtrCursor = StrJoined.get();
  std::unique_ptr<TKQstructure> PtrMessage(TKQstructure::ParseMessage(&PtrCursor));
  ASSERT_NE(PtrMessage, nullptr);
  EXPECT_EQ(Printed(*PtrMessage), "(note :to b)");

  const char* Empty[] = {"", ""};
  StrJoined.reset(JoinArguments(2, Empty));
  EXPECT_STREQ(StrJoined.get(), " ");
  StrJoined.reset(JoinArguments(1, Words));
  EXPECT_STREQ(StrJoined.get(), "");
  // With a count of 0 the array is null and must not be read.
  StrJoined.reset(JoinArguments(0, nullptr));
  EXPECT_STREQ(StrJoined.get(), "");
}

// Nesting as deep as memory allows: parsing, printing, copying, assigning and
// destroying must not use the call stack for it.
constexpr int NDX_DEEP = 1000000;

TEST(KQMLTextTest, OpeningParenthesesAloneFailCleanly) {
  const std::string StrText(NDX_DEEP, '(');
  const char* PtrCursor = StrText.c_str();
  TStreamCapture Errors(std::cerr);
  // The second parenthesis already stands where a word is due, so the text is refused there, with
  // the usual message, and the rest is not needed to decide it.
  EXPECT_EQ(TKQstructure::ParseMessage(&PtrCursor), nullptr);
  EXPECT_EQ(Errors.Text(), "special character unexpected\n");
}

// (a :k (a :k ... x)), NDX_DEEP lists deep, exactly as it prints.
std::string DeepText() {
  std::string StrText;
  // Each level takes 7 characters, 6 in "(a :k " and 1 for its closing parenthesis; the 1 added is
  // for the x in the middle.
  StrText.reserve(static_cast<std::size_t>(NDX_DEEP) * 7 + 1);
  for (int NdxLevel = 0; NdxLevel < NDX_DEEP; ++NdxLevel) StrText += "(a :k ";
  StrText += 'x';
  StrText.append(NDX_DEEP, ')');
  return StrText;
}

TEST(KQMLTextTest, DeepNestingParsesAndPrints) {
  const std::string StrText = DeepText();
  const char* PtrCursor = StrText.c_str();
  std::unique_ptr<TKQstructure> PtrDeep(TKQstructure::ParseMessage(&PtrCursor));
  ASSERT_NE(PtrDeep, nullptr);
  int NdxDepth = 0;
  // Follows the only pair of each list down to x, which has no pairs and ends the loop, so lists
  // are counted and the atom is not.
  for (const TKQstructure* PtrAt = PtrDeep.get(); PtrAt->count > 0; PtrAt = PtrAt->pairs[0].value) ++NdxDepth;
  EXPECT_EQ(NdxDepth, NDX_DEEP);
  EXPECT_EQ(Printed(*PtrDeep), StrText);
}

TEST(KQMLTextTest, DeepNestingCopiesAssignsAndDestroys) {
  const std::string StrText = DeepText();
  const char* PtrCursor = StrText.c_str();
  std::unique_ptr<TKQstructure> PtrDeep(TKQstructure::ParseMessage(&PtrCursor));
  ASSERT_NE(PtrDeep, nullptr);
  TKQstructure Copy(*PtrDeep);
  // Releases a tree a million lists deep while its copy lives on, so the text checked at the end
  // can only come from nodes of the copy's own.
  PtrDeep.reset();
  TKQstructure Assigned("shallow");
  Assigned = Copy;
  // Replacing the deep contents makes assignment release them, and Assigned must keep its own tree
  // when that happens.
  Copy = TKQstructure("small");
  EXPECT_EQ(Printed(Assigned), StrText);
}

TEST(KQMLTextTest, DeepFaultyTextsAreRefusedWhole) {
  const std::string StrText = DeepText();
  // Cut short by one ")": the whole tree read so far is released.
  const std::string StrOpen = StrText.substr(0, StrText.size() - 1);
  const char* PtrCursor = StrOpen.c_str();
  EXPECT_EQ(TKQstructure::ParseMessage(&PtrCursor), nullptr);
  // A fault at the very bottom.
  std::string StrFaulty = StrText;
  // The opening parts take 6 characters per level, so this index is that of the x. The innermost
  // value is now missing, and a parenthesis stands where a word is due, hence the message expected
  // below.
  StrFaulty[static_cast<std::size_t>(NDX_DEEP) * 6] = ')';
  PtrCursor = StrFaulty.c_str();
  TStreamCapture Errors(std::cerr);
  // By the time the fault is met every enclosing list has been opened, so refusing the text means
  // releasing all of them without recursion.
  EXPECT_EQ(TKQstructure::ParseMessage(&PtrCursor), nullptr);
  EXPECT_EQ(Errors.Text(), "special character unexpected\n");
}

}  // namespace
