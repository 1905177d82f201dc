#ifndef APPS_SOURCE_DATA_DATASET_CLASSNAMES_H
#define APPS_SOURCE_DATA_DATASET_CLASSNAMES_H

#include <string>
#include <string_view>

// A class value of a user's table (a CSV cell: "malignant", "Iris setosa",
// "1/2") as the label name of its rows and the name of its class file.
//
// Letters, digits and "_-+" stand for themselves, and so does "." except as
// the first byte; every other byte, and a leading ".", becomes "%" and two
// upper-case hexadecimal digits ("Iris%20setosa", "1%2F2", "%2Ehidden"). The
// result is a word of the data-set syntax and a file name on every system,
// never "." or "..", and different values give different names, so the
// value comes back from the name. StrValue must not be empty.
std::string ClassNameOf(std::string_view StrValue);

// The class value a name stands for: each "%" and two hexadecimal digits
// become that byte; anything else, a "%" without two digits after it
// included, stays as it is. The reverse of ClassNameOf, and harmless for a
// label name that a user wrote.
std::string ClassValueOf(std::string_view StrName);

#endif
