// The message structure itself: construction, copy, assignment, the keyword
// operations, the typed setters, the checked readers and their error replies.
#include "Working/KQmessage/KQML.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Goes through the stream overload of Print, so one string comparison checks performative, keyword
// spelling, pair order and nested lists together. A structure with no pairs comes out as its bare
// performative, without parentheses.
std::string Printed(const TKQstructure& Message) {
  std::ostringstream Out;
  Message.Print(Out);
  return Out.str();
}

// Reads slots 0 to count - 1 directly rather than through a lookup, so the result shows slot order
// and stored spelling. The keywords are copied into strings and stay valid when Message changes
// afterwards.
std::vector<std::string> Keywords(const TKQstructure& Message) {
  std::vector<std::string> DyaStrKeywords;
  for (int NdxPair = 0; NdxPair < Message.count; ++NdxPair) DyaStrKeywords.emplace_back(Message.pairs[NdxPair].keyword);
  return DyaStrKeywords;
}

// Runs Action, which must throw TKQstructure::Error, and returns the reply's
// text form (the reply is released here, as its catcher must).
std::string ThrownReply(const std::function<void()>& Action) {
  // Only TKQstructure::Error is caught; any other exception leaves this function and fails the
  // calling test.
  try {
    Action();
  } catch (const TKQstructure::Error& Caught) {
    // The exception carries a bare pointer, so ownership is taken before anything else can fail. A
    // reply that is null or an action that does not throw yields a text of its own, which then
    // shows up in the failed comparison.
    std::unique_ptr<TKQstructure> PtrReply(Caught.reply);
    return PtrReply == nullptr ? "null reply" : Printed(*PtrReply);
  }
  return "nothing thrown";
}

// (query :from a :body (count :item x))
std::unique_ptr<TKQstructure> MakeQuery() {
  auto PtrQuery = std::make_unique<TKQstructure>("query");
  PtrQuery->SetText("from", "a");
  // Handed over as a bare pointer and not deleted here: after SetValue the query owns the nested
  // list and releases it with itself.
  auto* PtrBody = new TKQstructure("count");
  PtrBody->SetText("item", "x");
  PtrQuery->SetValue("body", PtrBody);
  return PtrQuery;
}

TEST(KQMLCoreTest, PlainConstructorsMakeSixteenEmptySlots) {
  TKQstructure Unknown;
  EXPECT_STREQ(Unknown.performative, "unknown");
  EXPECT_EQ(Unknown.count, 0);
  EXPECT_EQ(Unknown.capacity, 16);

  char StrBuffer[] = "data";
  TKQstructure Named(StrBuffer);
  // Changing the caller's buffer after construction shows that the performative was copied, not
  // pointed to.
  StrBuffer[0] = 'X';
  EXPECT_STREQ(Named.performative, "data");
  EXPECT_EQ(Named.count, 0);
  EXPECT_EQ(Named.capacity, 16);
}

TEST(KQMLCoreTest, CopyWithoutPairsHasNoSlotsAndGrowsToSixteen) {
  TKQstructure Atom("word");
  TKQstructure Copy(Atom);
  EXPECT_STREQ(Copy.performative, "word");
  EXPECT_NE(Copy.performative, Atom.performative);
  // A copy gets just as many slots as its source has pairs, here none, even though the source
  // itself has 16.
  EXPECT_EQ(Copy.capacity, 0);
  EXPECT_EQ(Copy.count, 0);

  // Doubling a capacity of 0 would leave it at 0, so the first pair added to such a copy needs the
  // separate step to 16 slots.
  Copy.SetInteger("n", 1);
  EXPECT_EQ(Copy.capacity, 16);
  EXPECT_EQ(Printed(Copy), "(word :n 1)");
}

TEST(KQMLCoreTest, CopyIsDeepAndIndependent) {
  std::unique_ptr<TKQstructure> PtrSource = MakeQuery();
  TKQstructure Copy(*PtrSource);
  // The source holds 2 pairs in 16 slots, and its body 1 pair; the copies are cut to 2 and 1 at
  // both levels.
  EXPECT_EQ(Copy.capacity, 2);
  EXPECT_EQ(Copy.GetValue("body")->capacity, 1);
  EXPECT_NE(Copy.GetValue("body"), PtrSource->GetValue("body"));

  // The source is changed inside its nested list, then loses a pair, then is destroyed. A copy
  // sharing any node would print "changed" or read released memory.
  PtrSource->GetValue("body")->SetText("item", "changed");
  PtrSource->RemoveValue("from");
  PtrSource.reset();
  EXPECT_EQ(Printed(Copy), "(query :from a :body (count :item x))");
}

TEST(KQMLCoreTest, AssignmentCopiesDeeplyAndToleratesAliasing) {
  std::unique_ptr<TKQstructure> PtrSource = MakeQuery();
  TKQstructure Target("old");
  // A pair that the source lacks, so that the printed result also shows that assignment drops the
  // old contents instead of merging them.
  Target.SetText("gone", "soon");
  Target = *PtrSource;
  PtrSource->GetValue("body")->SetText("item", "changed");
  EXPECT_EQ(Printed(Target), "(query :from a :body (count :item x))");
  EXPECT_EQ(Target.capacity, Target.count);

  // Both sides are one object here. An assignment that released its old pairs before copying would
  // destroy its own source.
  TKQstructure& Self = Target;
  Target = Self;
  EXPECT_EQ(Printed(Target), "(query :from a :body (count :item x))");

  // The source lies inside the target: it must be copied before it is released.
  Target = *Target.GetValue("body");
  EXPECT_EQ(Printed(Target), "(count :item x)");
  // The one slot comes from the single pair of the former body, not from the two slots Target had
  // before.
  EXPECT_EQ(Target.capacity, 1);
}

TEST(KQMLCoreTest, SettingAPresentKeywordReplacesInPlaceKeepingFirstSpelling) {
  TKQstructure Message("data");
  Message.SetInteger("Rows", 10);
  Message.SetInteger("inputs", 3);
  // ROWS matches Rows whatever the letter case, so the value in slot 0 becomes 20, the count stays
  // 2 and the spelling stays Rows.
  Message.SetInteger("ROWS", 20);
  EXPECT_EQ(Message.count, 2);
  EXPECT_EQ(Keywords(Message), (std::vector<std::string>{"Rows", "inputs"}));
  EXPECT_EQ(Printed(Message), "(data :Rows 20 :inputs 3)");
  EXPECT_STREQ(Message.FindValue("rOwS")->performative, "20");
  // FindValue answers an absent keyword with null, whereas GetValue stops the program, so a caller
  // unsure of a keyword needs the former.
  EXPECT_EQ(Message.FindValue("outputs"), nullptr);
}

TEST(KQMLCoreTest, SlotsDoubleWhenFullAndKeepTheOrder) {
  TKQstructure Message("many");
  std::vector<std::string> DyaStrExpected;
  // 33 keys force two growths: the 17th key, index 16, takes 16 slots to 32, and the 33rd, index
  // 32, takes 32 to 64.
  for (int NdxKey = 0; NdxKey < 33; ++NdxKey) {
    const std::string StrKey = "k" + std::to_string(NdxKey);
    Message.SetInteger(StrKey.c_str(), NdxKey);
    DyaStrExpected.push_back(StrKey);
    if (NdxKey == 15) {
      EXPECT_EQ(Message.capacity, 16);
    }
    if (NdxKey == 16) {
      EXPECT_EQ(Message.capacity, 32);
    }
  }
  EXPECT_EQ(Message.capacity, 64);
  EXPECT_EQ(Keywords(Message), DyaStrExpected);
  // k16 is the key that caused the first growth; its value must also survive the move to 64 slots.
  EXPECT_STREQ(Message.GetValue("k16")->performative, "16");
}

TEST(KQMLCoreTest, RemovalMovesTheLastPairIntoTheGap) {
  TKQstructure Message("list");
  Message.SetText("a", "1");
  Message.SetText("b", "2");
  Message.SetText("c", "3");

  // Removing a keyword that is not there changes nothing and is not an error.
  Message.RemoveValue("absent");
  EXPECT_EQ(Keywords(Message), (std::vector<std::string>{"a", "b", "c"}));

  // The pair c moves from slot 2 into slot 0, so a, b, c becomes c, b. Callers must not count on
  // pair order after a removal, nor on a position noted before it. The capacity does not shrink.
  Message.RemoveValue("A");
  EXPECT_EQ(Keywords(Message), (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(Message.capacity, 16);
  EXPECT_EQ(Message.FindValue("a"), nullptr);

  // Here b is itself the last pair, so nothing has to move into its place.
  Message.RemoveValue("b");
  Message.RemoveValue("c");
  EXPECT_EQ(Message.count, 0);
  EXPECT_EQ(Printed(Message), "list");  // no pairs left: printed as an atom
}

TEST(KQMLCoreTest, TypedSettersStoreTheirText) {
  // The fixed-notation text of any double, as the C library writes it.
  auto FixedText = [](double DblValue) {
    // The longest text is that of -DBL_MAX: a sign, 309 digits, the point, 6 decimals and the end
    // mark make 318 characters, so 400 are enough.
    char StrText[400];
    std::snprintf(StrText, sizeof StrText, "%f", DblValue);
    return std::string(StrText);
  };
  struct NumberCase {
    double DblValue;
    std::string StrExpected;
  };
  const double DblInf = std::numeric_limits<double>::infinity();
  const double DblNan = std::numeric_limits<double>::quiet_NaN();
  // The value -1e-9 rounds to zero at six decimals but keeps its sign, giving -0.000000. A NaN
  // loses its sign: both are expected as nan, although a C library may write -nan for the second.
  // For 1e246 the text has 247 digits and 7 more characters, 254 in all, just within 256.
  const NumberCase Numbers[] = {
      {2.5, "2.500000"},
      {-1e-9, "-0.000000"},
      {0.1234565, FixedText(0.1234565)},
      {1e246, FixedText(1e246)},
      {1e300, FixedText(1e300)},  // beyond what 256 characters hold
      {DBL_MAX, FixedText(DBL_MAX)},
      {-DBL_MAX, FixedText(-DBL_MAX)},
      {DblInf, "inf"},
      {-DblInf, "-inf"},
      {DblNan, "nan"},
      {-DblNan, "nan"},
  };
  for (const NumberCase& Case : Numbers) {
    TKQstructure Message("m");
    Message.SetNumber("x", Case.DblValue);
    EXPECT_EQ(Message.GetValue("x")->performative, Case.StrExpected) << Case.StrExpected;
  }
  TKQstructure Large("m");
  Large.SetNumber("x", 1e300);
  // 301 digits, the point and 6 decimals make 308 characters, so the text is not cut off.
  EXPECT_EQ(std::strlen(Large.GetValue("x")->performative), 308u);
  EXPECT_EQ(std::string(Large.GetValue("x")->performative).substr(0, 5), "10000");

  struct IntegerCase {
    int NdxValue;
    const char* StrExpected;
  };
  // INT_MIN has no positive counterpart in int, so a conversion that first negated the value would
  // overflow.
  const IntegerCase Integers[] = {{-5, "-5"}, {0, "0"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  for (const IntegerCase& Case : Integers) {
    TKQstructure Message("m");
    Message.SetInteger("n", Case.NdxValue);
    EXPECT_STREQ(Message.GetValue("n")->performative, Case.StrExpected);
  }

  TKQstructure Flags("m");
  Flags.SetBoolean("yes", true);
  Flags.SetBoolean("no", false);
  char StrText[] = "hello";
  Flags.SetText("text", StrText);
  // As with the performative, a later change of the caller's text must not reach the stored value.
  StrText[0] = 'J';
  EXPECT_EQ(Printed(Flags), "(m :yes true :no false :text hello)");
  // SetText stores the value as a structure without pairs, the same form an atom has after
  // parsing.
  EXPECT_EQ(Flags.GetValue("text")->count, 0);
}

TEST(KQMLCoreTest, NumbersWrittenBySetNumberReadBack) {
  // These values lose nothing at six decimals: -1234.0625 needs four, and 1e300 is written out in
  // full. A value such as 1e-9 would read back as 0.
  const double Values[] = {2.5, -1234.0625, 1e300, std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (double DblValue : Values) {
    TKQstructure Message("m");
    Message.SetNumber("x", DblValue);
    EXPECT_EQ(TKQstructure::ExpectNumber(Message.GetValue("x")->performative), DblValue);
  }
  TKQstructure Message("m");
  Message.SetNumber("x", std::numeric_limits<double>::quiet_NaN());
  // NaN is unequal to itself, so it cannot go through the equality check in the loop above.
  EXPECT_TRUE(std::isnan(TKQstructure::ExpectNumber(Message.GetValue("x")->performative)));
}

TEST(KQMLCoreTest, CheckedLookupsThrowTheirReplies) {
  std::unique_ptr<TKQstructure> PtrQuery = MakeQuery();
  const TKQstructure& Query = *PtrQuery;
  // Both calls find the same stored node, in any letter case: ExpectValue returns the value
  // itself, not a copy, and the query goes on owning it.
  EXPECT_EQ(Query.ExpectValue("FROM"), Query.GetValue("from"));
  EXPECT_NO_THROW(Query.ExpectPair("from", ""));
  EXPECT_NO_THROW(Query.ExpectPair("from", "A"));
  EXPECT_NO_THROW(Query.ExpectPair("body", "COUNT"));  // a list compares by its performative

  struct ReplyCase {
    const char* StrWhat;
    std::function<void()> Action;
    const char* StrReply;
  };
  // An absent keyword is reported with :expected, a present one with another value with :tag and
  // :expected-value. The boolean reply names the wanted type under type-error, while the number
  // replies quote the refused text.
  const ReplyCase Cases[] = {
      {"ExpectValue absent", [&] { Query.ExpectValue("to"); }, "(error :type invalid-message :expected to)"},
      {"ExpectPair absent", [&] { Query.ExpectPair("to", ""); }, "(error :type invalid-message :expected to)"},
      {"ExpectPair absent, value given", [&] { Query.ExpectPair("to", "b"); },
       "(error :type invalid-message :expected to)"},
      {"ExpectPair differs", [&] { Query.ExpectPair("from", "b"); },
       "(error :type invalid-message :tag from :expected-value b)"},
      {"ExpectPair compares no pairs", [&] { Query.ExpectPair("body", "x"); },
       "(error :type invalid-message :tag body :expected-value x)"},
      {"ExpectBoolean", [] { TKQstructure::ExpectBoolean("yes"); }, "(error :type type-error :expected boolean)"},
      {"ExpectInteger", [] { TKQstructure::ExpectInteger("abc"); },
       "(error :type invalid-message :integer-expected abc)"},
      {"ExpectNumber", [] { TKQstructure::ExpectNumber("abc"); },
       "(error :type invalid-message :number-expected abc)"},
  };
  for (const ReplyCase& Case : Cases) EXPECT_EQ(ThrownReply(Case.Action), Case.StrReply) << Case.StrWhat;
  EXPECT_EQ(Printed(Query), "(query :from a :body (count :item x))");  // unchanged by the failures
}

TEST(KQMLCoreTest, BooleansInAnyLetterCase) {
  const char* True[] = {"true", "True", "tRuE", "TRUE"};
  for (const char* StrText : True) EXPECT_TRUE(TKQstructure::ExpectBoolean(StrText)) << StrText;
  const char* False[] = {"false", "FALSE", "False"};
  for (const char* StrText : False) EXPECT_FALSE(TKQstructure::ExpectBoolean(StrText)) << StrText;
  // The whole text must match, so one blank or letter too many refuses it, unlike the integer
  // reader, which takes 12 from 12abc.
  const char* Neither[] = {"yes", "", "1", "true ", " true", "truex"};
  for (const char* StrText : Neither) {
    EXPECT_EQ(ThrownReply([&] { TKQstructure::ExpectBoolean(StrText); }),
              "(error :type type-error :expected boolean)")
        << '"' << StrText << '"';
  }
}

TEST(KQMLCoreTest, IntegersReadLikeLongScanningWithinThirtyTwoBits) {
  struct Case {
    const char* StrText;
    int NdxExpected;
  };
  // The scan skips leading white space, takes one sign and then decimal digits up to the first
  // other character. So 0x10 stops at x and gives 0, 3.9 stops at the point and gives 3, and
  // leading zeros do not count towards the range.
  const Case Good[] = {
      {"12abc", 12},          {"  \t\n-7", -7},         {"+5", 5},     {"007", 7},
      {"0x10", 0},            {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
      {"-0", 0},              {"00000000000000000000042", 42}, {"3.9", 3},
  };
  for (const Case& Each : Good) {
    EXPECT_EQ(TKQstructure::ExpectInteger(Each.StrText), Each.NdxExpected) << Each.StrText;
    // Both readers agree on good texts. They differ on bad ones: ExpectInteger throws a reply,
    // AsInteger stops the program.
    EXPECT_EQ(TKQstructure::AsInteger(Each.StrText), Each.NdxExpected) << Each.StrText;
  }
  // Values outside the 32-bit range are refused, not wrapped.
  const char* Bad[] = {"abc", "", "   ", "-", "+", "- 5", "x12", "2147483648", "-2147483649",
                       "4294967296", "99999999999999999999999", "-99999999999999999999999"};
  // The bad texts include both first values beyond the limits, and 4294967296, which is 2 to the
  // power 32 and would wrap to a plausible 0.
  for (const char* StrText : Bad) {
    // The reply quotes the text as it stands, blanks included, so "- 5" appears in it as two
    // words.
    EXPECT_EQ(ThrownReply([&] { TKQstructure::ExpectInteger(StrText); }),
              std::string("(error :type invalid-message :integer-expected ") + StrText + ")")
        << '"' << StrText << '"';
  }
}

TEST(KQMLCoreTest, NumbersReadLikeDoubleScanning) {
  struct Case {
    const char* StrText;
    double DblExpected;
  };
  // As with integers, reading ends at the first character that does not fit: " -1e3x" gives -1000.
  // A value too small for a double, 1e-400, is accepted as 0.
  const Case Good[] = {
      {"2.5", 2.5}, {" -1e3x", -1000.0}, {"+.5", 0.5}, {"7", 7.0}, {"1e-400", 0.0},
      {"inf", std::numeric_limits<double>::infinity()}, {"-INF", -std::numeric_limits<double>::infinity()},
      {"1.7976931348623157e308", DBL_MAX},
      // The scan makes an infinity of a finite text too large for a double.
      {"1e999", std::numeric_limits<double>::infinity()}, {"-1e999", -std::numeric_limits<double>::infinity()},
  };
  for (const Case& Each : Good) {
    EXPECT_EQ(TKQstructure::ExpectNumber(Each.StrText), Each.DblExpected) << Each.StrText;
    EXPECT_EQ(TKQstructure::AsNumber(Each.StrText), Each.DblExpected) << Each.StrText;
  }
  EXPECT_TRUE(std::isnan(TKQstructure::ExpectNumber("nan")));
  // Texts the scan converts nothing of, though their first bytes begin a
  // number to a bare text-to-double conversion.
  const char* Bad[] = {"abc", "", "  ", ".", "-", "e5", "0x", "0xg", "infin"};
  // For infin a bare conversion would stop after inf and report infinity. The scan has already
  // read on towards infinity by then, and the incomplete word makes it fail; 0x fails likewise for
  // want of a hexadecimal digit.
  for (const char* StrText : Bad) {
    EXPECT_EQ(ThrownReply([&] { TKQstructure::ExpectNumber(StrText); }),
              std::string("(error :type invalid-message :number-expected ") + StrText + ")")
        << '"' << StrText << '"';
  }
}

TEST(KQMLCoreTest, MakeErrorBuildsATypedReply) {
  char StrType[] = "file-read-error";
  // The caller owns the reply that MakeError returns.
  std::unique_ptr<TKQstructure> PtrReply(TKQstructure::MakeError(StrType));
  StrType[0] = 'X';
  EXPECT_EQ(Printed(*PtrReply), "(error :type file-read-error)");
  EXPECT_EQ(PtrReply->count, 1);
}

TEST(KQMLCoreDeathTest, BrokenCallerContractsStopTheProgram) {
  // In this style each death test starts the test program afresh instead of only forking it, so
  // the statements before it in this test run again in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TKQstructure Message("m");
  Message.SetText("present", "1");
  // The second argument is a pattern searched for in what the dying process writes to standard
  // error; here it wants the source path followed by the failed condition.
  EXPECT_DEATH(Message.SetValue("k", nullptr), "Working/KQmessage/KQML.cpp.*newval != NULL");
  EXPECT_DEATH(Message.GetValue("absent"), "`0'");
  EXPECT_DEATH(TKQstructure::AsInteger("abc"), "err == 1");
  // A value out of range counts as unreadable, just like a text without digits.
  EXPECT_DEATH(TKQstructure::AsInteger("2147483648"), "err == 1");
  EXPECT_DEATH(TKQstructure::AsNumber("abc"), "err == 1");
}

}  // namespace
