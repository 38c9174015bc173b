#include "app/core/attachment_list.h"

#include <algorithm>

#include "app/core/attachment_output.h"
#include "mail/headers/media_types.h"
#include "mail/model/text_functions.h"

namespace ostrel::core {

bool IsNamedAttachment(const mail::TMailMessagePart& part) {
  return dynamic_cast<const mail::TMailAttachment*>(&part) != nullptr && !mail::TrimView(part.FileName()).empty();
}

namespace {

bool IsTextLeaf(const mail::TMailMessagePart& part) {
  return dynamic_cast<const mail::TMailText*>(&part) != nullptr && !mail::HeaderHasMediaType(part.ContentType(), u"multipart");
}

// The content type of the multipart that holds the part with parent `parent` (-1: the message).
std::u16string EnclosingType(const mail::TMailMessage& message, int parent) {
  const auto& parts = message.MessageParts();
  if (parent >= 0 && parent < parts.Count()) return parts[parent].ContentType();
  return parent == -1 ? message.ContentType() : std::u16string();
}

// The indexes of the parts that are the message's main text (see attachment_list.h).
std::vector<int> MainTextParts(const mail::TMailMessage& message) {
  const auto& parts = message.MessageParts();
  int first = 0;
  while (first < parts.Count() && !IsTextLeaf(parts[first])) ++first;
  if (first == parts.Count()) return {};
  std::vector<int> main{first};
  const int alternative = parts[first].ParentPart();
  const auto insideAlternative = [&](int index) {
    const int parent = parts[index].ParentPart();
    if (parent == alternative) return true;
    // One multipart/related level between: its root, the first text in it, is the HTML text with
    // its pictures; the texts after the root are files the HTML refers to or that came along.
    if (parent < 0 || parent >= parts.Count() || parts[parent].ParentPart() != alternative ||
        !mail::HeaderHasMediaType(parts[parent].ContentType(), u"multipart/related"))
      return false;
    int root = parent + 1;
    while (root < index && !(IsTextLeaf(parts[root]) && parts[root].ParentPart() == parent)) ++root;
    return root == index;
  };
  if (!mail::HeaderHasMediaType(EnclosingType(message, alternative), u"multipart/alternative")) return main;
  for (int i = first + 1; i < parts.Count(); ++i) {
    if (IsTextLeaf(parts[i]) && mail::HeaderHasAnyMediaType(parts[i].ContentType(), {u"text/plain", u"text/html"}) &&
        insideAlternative(i))
      main.push_back(i);
  }
  return main;
}

}  // namespace

std::vector<TNamedAttachment> NamedAttachments(const mail::TMailMessage& message) {
  std::vector<TNamedAttachment> named;
  const auto& parts = message.MessageParts();
  std::vector<int> main;
  bool mainKnown = false;
  for (int i = 0; i < parts.Count(); ++i) {
    if (IsNamedAttachment(parts[i])) {
      named.push_back({parts[i].FileName(), static_cast<mail::TMailAttachment*>(&parts[i]), i});
      continue;
    }
    const auto* text = dynamic_cast<const mail::TMailText*>(&parts[i]);
    if (text == nullptr || text->FileCopy() == nullptr || mail::TrimView(text->FileName()).empty()) continue;
    if (!mainKnown) {
      main = MainTextParts(message);
      mainKnown = true;
    }
    if (std::find(main.begin(), main.end(), i) != main.end()) continue;
    named.push_back({text->FileName(), text->FileCopy(), i});
  }
  return named;
}

std::vector<std::u16string> NamedAttachmentCaptions(const mail::TMailMessage& message) {
  std::vector<std::u16string> captions;
  for (auto& named : NamedAttachments(message)) captions.push_back(std::move(named.caption));
  return captions;
}

void ReadEMLFileAttachments(const TMessageRef& message, std::vector<std::u16string>& list, int PendingAttachIndex,
                            const std::filesystem::path& PendingAttachFile) {
  const auto loaded = LoadMessage(message);
  for (const auto& named : NamedAttachments(*loaded)) {
    list.push_back(named.caption);
    if (static_cast<long long>(list.size()) - 1 == PendingAttachIndex)
      SaveAttachmentReplacing(*named.attachment, PendingAttachFile, message.file);
  }
}

void ReadEMLFileAttachments(const std::filesystem::path& path, std::vector<std::u16string>& list,
                            int PendingAttachIndex, const std::filesystem::path& PendingAttachFile) {
  ReadEMLFileAttachments(TMessageRef{path, {}}, list, PendingAttachIndex, PendingAttachFile);
}

std::vector<std::u16string> ReadEMLFileAttachments(const std::filesystem::path& path) {
  std::vector<std::u16string> list;
  ReadEMLFileAttachments(path, list);
  return list;
}

}  // namespace ostrel::core
