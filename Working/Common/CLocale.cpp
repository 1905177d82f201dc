#include "Working/Common/CLocale.h"

#include <cassert>

namespace Common {

namespace {

// Made once and kept for the life of the process.
locale_t CLocale() {
  static const locale_t LOC_C = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  assert(LOC_C != static_cast<locale_t>(0));
  return LOC_C;
}

}  // namespace

TCLocaleScope::TCLocaleScope() : MbrLocBefore(uselocale(CLocale())) {}

TCLocaleScope::~TCLocaleScope() { uselocale(MbrLocBefore); }

}  // namespace Common
