// How plausible an e-mail address looks. CDDB servers refuse lookups
// without a real address, so the wizard asks before it stores one that does
// not look like name@domain.example; an address with a line break or other
// control character would break the protocol's lines and is refused.
#pragma once

#include <QString>

namespace tunebay {

enum class EmailForm { kPlausible, kImplausible, kUnusable };

EmailForm CheckEmailAddress(const QString& address);

}  // namespace tunebay
