#pragma once
// E-mail addresses: one address with its display name, an ordered list of them, reading them from
// header text and writing their text form.

#include "mail/addresses/address_decoding.h"
#include "mail/addresses/address_item.h"
#include "mail/addresses/address_list.h"
#include "mail/addresses/address_scanner.h"
#include "mail/addresses/address_text_form.h"
#include "mail/addresses/text_trimming.h"
