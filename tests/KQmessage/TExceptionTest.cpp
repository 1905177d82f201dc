/*
 * Checks who owns what in an error that carries three texts and an optional message. Constructor
 * arguments left out or passed as null stay null, and given texts are duplicated, so the caller's
 * strings may change or go away. The attached message is taken over as it stands, not copied,
 * while copying the error duplicates it as well. The tests share no objects, only the Printed
 * helper, which turns a message into text for comparing.
 */
#include "Working/KQmessage/TException.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "Working/KQmessage/KQML.h"

namespace {

std::string Printed(const TKQstructure& Message) {
  std::ostringstream Out;
  Message.Print(Out);
  return Out.str();
}

TEST(TExceptionTest, PartialConstructorsLeaveTheRestNull) {
  TException Empty;
  EXPECT_EQ(Empty.description, nullptr);
  EXPECT_EQ(Empty.category, nullptr);
  EXPECT_EQ(Empty.kqml, nullptr);
  EXPECT_EQ(Empty.location, nullptr);

  TException NoCategory("Invalid Data Row", nullptr);
  EXPECT_STREQ(NoCategory.description, "Invalid Data Row");
  EXPECT_EQ(NoCategory.category, nullptr);
  EXPECT_EQ(NoCategory.kqml, nullptr);
  EXPECT_EQ(NoCategory.location, nullptr);

  TException Two("Invalid Data Row", "Bad Parameter");
  EXPECT_STREQ(Two.category, "Bad Parameter");
  EXPECT_EQ(Two.location, nullptr);

  // Copies of partial errors keep their nulls.
  TException CopyOfEmpty(Empty);
  EXPECT_EQ(CopyOfEmpty.description, nullptr);
  TException CopyOfNoCategory(NoCategory);
  EXPECT_STREQ(CopyOfNoCategory.description, "Invalid Data Row");
  EXPECT_EQ(CopyOfNoCategory.category, nullptr);
}

TEST(TExceptionTest, TextsAreTheErrorsOwnCopies) {
  // Heap strings can be destroyed in mid-test: had the error kept the pointers, the changed first
  // letter or the freed memory would show below.
  auto StrDescription = std::make_unique<std::string>("Invalid Data Row");
  auto StrCategory = std::make_unique<std::string>("Bad Parameter");
  auto StrLocation = std::make_unique<std::string>("Data::SetRow");
  TException Error(StrDescription->c_str(), StrCategory->c_str(), StrLocation->c_str(), nullptr);
  (*StrDescription)[0] = 'X';
  StrCategory.reset();
  StrLocation.reset();
  EXPECT_STREQ(Error.description, "Invalid Data Row");
  EXPECT_STREQ(Error.category, "Bad Parameter");
  EXPECT_STREQ(Error.location, "Data::SetRow");
  EXPECT_EQ(Error.kqml, nullptr);
}

TEST(TExceptionTest, CopiesAreIndependentDownToTheAttachedMessage) {
  // The error takes the message over; the leak checker sees if it is not released.
  auto* PtrMessage = TKQstructure::MakeError("bad-row");
  auto PtrOriginal = std::make_unique<TException>("Data Block Fault", "Bad Parameter", "Data::GetBlock", PtrMessage);
  EXPECT_EQ(PtrOriginal->kqml, PtrMessage);

  TException Copy(*PtrOriginal);
  // Both addresses are compared before the reset below, which destroys the original and the
  // message it took over.
  EXPECT_NE(Copy.description, PtrOriginal->description);
  ASSERT_NE(Copy.kqml, nullptr);
  EXPECT_NE(Copy.kqml, PtrMessage);
  PtrOriginal.reset();

  EXPECT_STREQ(Copy.description, "Data Block Fault");
  EXPECT_STREQ(Copy.category, "Bad Parameter");
  EXPECT_STREQ(Copy.location, "Data::GetBlock");
  EXPECT_EQ(Printed(*Copy.kqml), "(error :type bad-row)");
}

TEST(TExceptionTest, ACaughtErrorOutlivesTheThrownOne) {
  try {
    // Stack unwinding destroys this string before the handler runs, so the handler can only read a
    // text the error copied.
    std::string StrLocation = "TDataManip::Shuffle";
    throw TException("Null data source", "Null Pointer Parameter", StrLocation.c_str(), nullptr);
  } catch (const TException& Caught) {
    EXPECT_STREQ(Caught.description, "Null data source");
    EXPECT_STREQ(Caught.category, "Null Pointer Parameter");
    EXPECT_STREQ(Caught.location, "TDataManip::Shuffle");
    return;
  }
  ADD_FAILURE() << "nothing caught";
}

}  // namespace
