/*
 * Gives an exception object its own copies of its texts and ownership of an optional message tree.
 * No destructor runs for an object whose constructor throws, so each constructor that allocates
 * releases its partial work itself before rethrowing.
 */
#include "Working/KQmessage/TException.h"

#include "Working/Common/CopyText.h"
#include "Working/KQmessage/KQML.h"

using Common::CopyText;

TException::TException() : description(nullptr), category(nullptr), kqml(nullptr), location(nullptr) {}

TException::TException(const char* StrDescription, const char* StrCategory)
    : description(CopyText(StrDescription)), category(nullptr), kqml(nullptr), location(nullptr) {
  try {
    category = CopyText(StrCategory);
  } catch (...) {
    delete[] description;
    throw;
  }
}

TException::TException(const char* StrDescription, const char* StrCategory,
                       const char* StrLocation, TKQstructure* PtrKqml)
    : description(nullptr), category(nullptr), kqml(PtrKqml), location(nullptr) {
  try {
    description = CopyText(StrDescription);
    category = CopyText(StrCategory);
    location = CopyText(StrLocation);
  } catch (...) {
    // The location is copied last, so it is still null whenever this handler runs.
    delete[] description;
    delete[] category;
    // PtrKqml is taken over even on failure; the caller must not delete it afterwards.
    delete kqml;
    throw;
  }
}

TException::TException(const TException& Other)
    : description(nullptr), category(nullptr), kqml(nullptr), location(nullptr) {
  try {
    description = CopyText(Other.description);
    category = CopyText(Other.category);
    location = CopyText(Other.location);
    // A deep copy, so each exception destroys its own tree.
    if (Other.kqml != nullptr) kqml = new TKQstructure(*Other.kqml);
  } catch (...) {
    delete[] description;
    delete[] category;
    delete[] location;
    throw;
  }
}

TException::~TException() {
  delete[] description;
  delete[] category;
  delete kqml;
  delete[] location;
}
