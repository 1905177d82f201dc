#ifndef WORKING_KQMESSAGE_TEXCEPTION_H
#define WORKING_KQMESSAGE_TEXCEPTION_H

class TKQstructure;

// The error thrown by the data object and the data-manipulation operations
// when a caller passes a bad argument. Thrown by value, caught by reference.
// Every text is the error's own copy; an attached message structure is taken
// over on construction and destroyed with the error. The catcher reads the
// fields directly; an error is never changed after construction.
class TException {
 public:
  // All four fields null.
  TException();

  // Requires: StrDescription given. StrCategory may be null.
  // Copies both texts; kqml and location stay null.
  TException(const char* StrDescription, const char* StrCategory);

  // Requires: the three texts given. Copies them and takes over PtrKqml
  // (which may be null): the error destroys it.
  TException(const char* StrDescription, const char* StrCategory, const char* StrLocation,
             TKQstructure* PtrKqml);

  // Deep copy: own copies of the texts and of the attached structure.
  TException(const TException& Other);

  // Errors are not changed after construction.
  TException& operator=(const TException&) = delete;

  // Releases the texts and the attached structure.
  ~TException();

  char* description;     // what went wrong, e.g. "Invalid Data Row"; may be null
  char* category;        // "Bad Parameter" or "Null Pointer Parameter"; may be null
  TKQstructure* kqml;    // owned attached message, or null
  char* location;        // "Class::Operation" that raised the error; may be null
};

#endif
