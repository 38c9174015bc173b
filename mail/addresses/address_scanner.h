#pragma once
// Reading one address ("Name <user@domain>", "user@domain (comment)", "\"Quoted, Name\" <a@b>" ...)
// into its address and display name.

#include <string>
#include <string_view>

namespace ostrel::mail {

// Fills `address` and `name` from one address text; both are cleared first. Never fails: text that
// fits no form leaves either or both partly filled or empty. Comments in parentheses are dropped;
// a quoted string keeps what stands between its quotes with its backslash escapes undone; a name may
// be made of several quoted strings and words; a quoted local part ("\"a@b\"@host") belongs to the
// address; the route of the obsolete form "<@relay:user@host>" is dropped; spaces around the dots of
// a domain in angle brackets are removed. Linear in the length of `text`.
void ScanEMailAddress(std::u16string_view text, std::u16string& address, std::u16string& name);

}  // namespace ostrel::mail
