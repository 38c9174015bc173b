#pragma once
// An Outlook contact (class IPM.Contact) as a vCard 4.0 (.vcf): names, nickname, organisation,
// title, e-mail addresses, phone numbers, postal addresses, web pages, birthday, anniversary,
// categories and notes, as far as the item holds them.

#include <string>

#include "formats/mapi/mapi_item.h"

namespace ostrel::formats {

// Whether the item is a contact (its class starts with "IPM.Contact").
bool IsContactItem(const TMapiItem& item);

// The vCard of a contact: UTF-8, CR LF line breaks, lines folded at 75 octets. Any item gives a
// well-formed card (FN at least, empty when the item names no one).
std::string ContactToVcard(const TMapiItem& item);

}  // namespace ostrel::formats
