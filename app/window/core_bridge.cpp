#include "app/window/core_bridge.h"

#include <QDate>
#include <QTime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/attachment_details.h"
#include "app/core/attachment_list.h"
#include "app/core/attachment_output.h"
#include "app/core/header_fields.h"
#include "app/core/plain_text_html.h"
#include "app/core/remote_references.h"
#include "app/core/converted_message.h"
#include "app/core/message_ref.h"
#include "app/core/export_texts.h"
#include "app/core/exports.h"
#include "app/core/file_failure.h"
#include "app/core/message_texts.h"
#include "app/core/next_free_file_name.h"
#include "app/core/safe_file_name.h"
#include "app/core/search.h"
#include "app/core/text_file.h"
#include "mail/addresses/date_time.h"
#include "app/pdf/pdf_renderer.h"

namespace ostrel::app {

namespace {

namespace fs = std::filesystem;

QString ToQString(const std::u16string& text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }

std::u16string ToText(const QString& text) { return text.toStdU16String(); }

fs::path ToPath(const QString& path) { return fs::path(path.toStdString()); }

QString FromPath(const fs::path& path) { return QString::fromStdString(path.string()); }

QStringList ToStringList(const std::vector<std::u16string>& list) {
  QStringList result;
  result.reserve(qsizetype(list.size()));
  for (const auto& entry : list) result << ToQString(entry);
  return result;
}

}  // namespace

core::TMessageRef MessageOfFile(const QString& path) { return core::TMessageRef{ToPath(path), {}}; }

QString MessageCaption(const core::TMessageRef& message) {
  return QString::fromStdString(core::MessageDisplayName(message));
}

TMessageViews ReadMessageViews(const core::TMessageRef& ref) {
  const auto message = core::LoadMessage(ref);
  const core::TMessageViews views = core::MessageViews(*message);
  TMessageViews result{ToStringList(views.attachments), ToStringList(views.parts), ToQString(views.text),
                       ToQString(views.original), ToQString(views.html), {}, {}, {}, {}};
  const core::TMessageHeaderFields header = core::MessageHeaderFields(*message);
  result.Header.From = ToStringList(header.from);
  result.Header.To = ToStringList(header.to);
  result.Header.Cc = ToStringList(header.cc);
  result.Header.Subject = ToQString(header.subject);
  if (header.date != 0) {
    const mail::TMailDateTimeParts d = mail::DecodeDateTime(header.date);
    result.Header.Date = QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second), Qt::LocalTime);
  }
  const std::vector<bool> shownInline = core::NamedAttachmentsShownInline(*message, views.html);
  for (const auto& details : core::NamedAttachmentDetails(*message)) {
    const std::size_t index = std::size_t(result.Chips.size());
    result.Chips.append({ToQString(details.caption), details.size, details.isMessage,
                         index < shownInline.size() && shownInline[index]});
  }
  if (!views.html.empty()) result.InlineParts = core::ReferencedInlineParts(*message, views.html);
  result.Diagnostics = ToStringList(views.diagnostics);
  return result;
}

QString FoldedAddressLine(const QStringList& entries, int shown) {
  std::vector<std::u16string> list;
  list.reserve(std::size_t(entries.size()));
  for (const QString& entry : entries) list.push_back(ToText(entry));
  return ToQString(core::FoldedAddressLine(list, std::size_t(shown)));
}

QString PreviewHtmlWithInlineParts(const QString& html, const std::vector<core::TInlinePart>& parts,
                                   const QString& addressPrefix) {
  if (parts.empty()) return html;
  return ToQString(core::ReplaceInlineReferences(ToText(html), parts, ToText(addressPrefix)));
}

QString PlainTextPreviewHtml(const QString& text) { return ToQString(core::PlainTextPreviewHtml(ToText(text))); }

TRemoteCount CountRemoteReferences(const QString& html) {
  const core::TRemoteReferences found = core::FindRemoteReferences(ToText(html));
  return {int(found.addresses.size()), int(found.hosts.size())};
}

QString RemoteContentCaption(const TRemoteCount& count) {
  return QStringLiteral("Remote content blocked: %1 %2 from %3 %4.")
      .arg(count.Items)
      .arg(count.Items == 1 ? QStringLiteral("item") : QStringLiteral("items"))
      .arg(count.Hosts)
      .arg(count.Hosts == 1 ? QStringLiteral("host") : QStringLiteral("hosts"));
}

QString SaveAttachmentIntoFolder(const core::TMessageRef& ref, int attachIndex, const QString& folder) {
  const auto message = core::LoadMessage(ref);
  const auto named = core::NamedAttachments(*message);
  if (attachIndex < 0 || std::size_t(attachIndex) >= named.size())
    throw std::runtime_error("The attachment is no longer in " + core::MessageDisplayName(ref) + ".");
  const QString name = ToQString(core::SafeAttachmentFileName(named[std::size_t(attachIndex)].caption));
  const QString target = NextFreeFileName(folder + u'/' + name);
  core::SaveAttachmentReplacing(*named[std::size_t(attachIndex)].attachment, ToPath(target), ref.file);
  return target;
}

QString ReadEMLFileHTML(const core::TMessageRef& message) { return ToQString(core::MessageHtmlExport(*core::LoadMessage(message))); }
QString ReadEMLFileText(const core::TMessageRef& message) { return ToQString(core::MessageTextExport(*core::LoadMessage(message))); }
QString ReadEMLFileOriginal(const core::TMessageRef& message) { return ToQString(core::ReadEMLFileOriginal(message)); }

void ReadEMLFileAttachments(const core::TMessageRef& message, int pendingIndex, const QString& pendingFile,
                            QStringList& listed) {
  std::vector<std::u16string> list;
  try {
    core::ReadEMLFileAttachments(message, list, pendingIndex, ToPath(pendingFile));
  } catch (...) {
    listed = ToStringList(list);
    throw;
  }
  listed = ToStringList(list);
}

void WriteExportTextFile(const QString& path, const QString& text) { core::WriteTextFile(ToPath(path), ToText(text)); }

void WriteHtmlSourceFile(const QString& path, const QString& text) {
  core::WriteHtmlSourceFile(ToPath(path), ToText(text));
}

QString ExportBaseName(const core::TMessageRef& message) { return FromPath(core::MessageBaseName(message)); }

QString SafeAttachmentName(const QString& caption) { return ToQString(core::SafeAttachmentFileName(ToText(caption))); }

QString NextFreeFileName(const QString& path) { return FromPath(core::NextFreeFileName(ToPath(path))); }

void SaveAttachmentsToFolder(const QString& folder, const core::TMessageRef& message) {
  core::SaveAttachmentsToFolder(ToPath(folder), message);
}

void SaveAsEml(const core::TMessageRef& message, const QString& target) {
  core::SaveInternetMessage(message, ToPath(target));
}

core::TPrintDocument ReadPrintDocument(const core::TMessageRef& message) {
  return core::MessagePrintDocument(*core::LoadMessage(message), core::kPrintResourcePrefix);
}

void SaveMessagePdf(const core::TMessageRef& message, const QString& target) {
  core::SaveMessagePdf(message, ToPath(target), [](const core::TPrintDocument& document) {
    return pdf::RenderPdf(document);
  });
}

TBatchOutcome ExportAll(TBatchExportKind kind, const QString& folder, const std::vector<core::TMessageRef>& messages,
                        const std::function<void(int)>& onMessage, const std::function<bool()>& stopRequested) {
  core::TExportOptions options;
  if (onMessage) options.onMessage = [&onMessage](std::size_t index, const fs::path&) { onMessage(int(index)); };
  // As many workers as the process has cores. The files, their names and where a failure ends the
  // run are those of one job (core/exports.h).
  options.workers.jobs = 0;
  options.workers.stopRequested = stopRequested;
  const unsigned kinds = kind == TBatchExportKind::Html       ? core::ekHtml
                         : kind == TBatchExportKind::Text     ? core::ekText
                         : kind == TBatchExportKind::Original ? core::ekOriginal
                         : kind == TBatchExportKind::Eml      ? core::ekEml
                         : kind == TBatchExportKind::Pdf      ? core::ekPdf
                                                              : core::ekAttachments;
  if (kind == TBatchExportKind::Pdf)
    options.renderPdf = [](const core::TPrintDocument& document) { return pdf::RenderPdf(document); };
  TBatchOutcome outcome;
  core::TFileFailure stop;
  if (kind == TBatchExportKind::Attachments) {
    // A message that cannot be read is passed over (the callbacks come on one thread, in list
    // order); a file that cannot be written ends the run.
    options.onFailure = [&](const core::TFileFailure& failure) {
      if (failure.targetFile.empty()) {
        outcome.Unreadable << QString::fromStdString(failure.text);
        return true;
      }
      stop = failure;
      return false;
    };
  }
  const core::TExportResult result = core::ExportMessages(messages, ToPath(folder), kinds, options);
  if (!result.completed) throw core::EFileFailure(stop);
  outcome.Written = int(result.written.size());
  outcome.Done = int(result.done);
  outcome.Stopped = result.stopped;
  return outcome;
}

int SearchMessages(const QString& searchText, const std::vector<core::TMessageRef>& messages,
                   const std::function<void(int, bool)>& markRow, bool matchCase) {
  core::TSearchOptions options;
  options.matchCase = matchCase;
  core::TFileFailure stop;
  options.onFailure = [&stop](const core::TFileFailure& failure) {
    stop = failure;
    return false;
  };
  const core::TSearchResult result = core::SearchMessages(messages, ToText(searchText), options);
  // The rows before a file that could not be read carry their new marks; the rows after it keep theirs.
  std::size_t nextHit = 0;
  for (std::size_t row = 0; row < result.done; ++row) {
    const bool matched = nextHit < result.hits.size() && result.hits[nextHit] == row;
    if (matched) ++nextHit;
    markRow(int(row), matched);
  }
  if (!result.completed) throw core::EFileFailure(stop);
  return int(result.hits.size());
}

QString SearchReport(int hitCount) { return ToQString(core::SearchReport(std::size_t(hitCount))); }

}  // namespace ostrel::app
