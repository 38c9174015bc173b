#include "app/core/exports.h"
#include "app/core/exports_p.h"

#include "app/core/archive_messages.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "app/core/attachment_list.h"
#include "app/core/attachment_output.h"
#include "app/core/base_name.h"
#include "app/core/converted_message.h"
#include "app/core/export_texts.h"
#include "app/core/message_texts.h"
#include "app/core/next_free_file_name.h"
#include "app/core/inline_parts.h"
#include "app/core/message_pdf.h"
#include "app/core/print_document.h"
#include "app/core/safe_file_name.h"
#include "app/core/sha256.h"
#include "app/core/text_file.h"
#include "app/core/unnamed_file.h"
#include "mail/model/text_functions.h"

namespace ostrel::core {

namespace {

using std::filesystem::path;

bool& UnnamedFilesRefused() {
  static bool refused = false;
  return refused;
}

// One output file of a message: its wanted name and its data (a text file's bytes, or an attachment).
// A file that could not be made carries the reason in `failure` (reported naming its wanted name).
// A picture of an HTML page (`besidePage`) goes into the page's folder under a name made from its
// content, where an existing file of that name is taken as the same picture (WritePictureBesidePage).
struct TPlannedFile {
  std::string name;
  std::string bytes;
  mail::TMailAttachment* attachment = nullptr;
  std::string failure;
  bool besidePage = false;

  static TPlannedFile Data(std::string name, std::string bytes) {
    TPlannedFile file;
    file.name = std::move(name);
    file.bytes = std::move(bytes);
    return file;
  }
};

// `text` percent-encoded as UTF-8 for an address path: letters, digits, "-._~/" stay.
void AppendPercentEncodedPath(std::u16string& out, std::u16string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const unsigned char c : mail::ToUtf8(text)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      out += static_cast<char16_t>(c);
    } else {
      out += u'%';
      out += static_cast<char16_t>(kHex[c >> 4]);
      out += static_cast<char16_t>(kHex[c & 15]);
    }
  }
}

// A data: address of `part`.
std::u16string DataAddress(const TInlinePart& part) {
  std::u16string address = u"data:" + part.contentType + u";base64,";
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::string& bytes = part.bytes;
  address.reserve(address.size() + (bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const unsigned a = static_cast<unsigned char>(bytes[i]);
    const unsigned b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const unsigned c = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    const unsigned group = (a << 16) | (b << 8) | c;
    address += static_cast<char16_t>(kAlphabet[(group >> 18) & 63]);
    address += static_cast<char16_t>(kAlphabet[(group >> 12) & 63]);
    address += i + 1 < bytes.size() ? static_cast<char16_t>(kAlphabet[(group >> 6) & 63]) : u'=';
    address += i + 2 < bytes.size() ? static_cast<char16_t>(kAlphabet[group & 63]) : u'=';
  }
  return address;
}

// The picture's file name in the page's folder: 12 hex digits of its content's hash, then its own
// name (made safe) or the part's position.
std::string PictureFileName(const mail::TMailMessage& message, const TInlinePart& part, std::size_t index) {
  std::u16string own;
  if (const mail::TMailMessagePart* source = FindInlinePart(message, part.reference, true))
    own = source->FileName().empty() ? source->Name() : source->FileName();
  std::string name = mail::ToUtf8(SafeAttachmentFileName(own));
  if (mail::TrimView(own).empty() || name.empty()) name = "picture" + std::to_string(index + 1);
  return Sha256Hex(part.bytes).substr(0, 12) + "-" + name;
}

// The HTML page of a message, and the pictures it shows from the message's parts (beside it, or
// inside it as data: addresses).
void PlanHtmlPage(const mail::TMailMessage& message, const std::string& base, const THtmlExportOptions& options,
                  std::vector<TPlannedFile>& files) {
  std::u16string html = MessageHtmlExport(message);
  if (mail::TrimView(html).empty()) {
    files.push_back(TPlannedFile::Data(base + ".html", TextFileBytes(html)));
    return;
  }
  const std::vector<TInlinePart> parts = ReferencedInlineParts(message, html);
  std::vector<TPlannedFile> pictures;
  if (!parts.empty()) {
    std::vector<std::u16string> addresses;
    const std::string folder = base + "_files";
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (options.embedPictures) {
        addresses.push_back(DataAddress(parts[i]));
        continue;
      }
      const std::string name = PictureFileName(message, parts[i], i);
      std::u16string address;
      AppendPercentEncodedPath(address, mail::FromUtf8(folder + "/" + name));
      addresses.push_back(std::move(address));
      TPlannedFile picture;
      picture.name = folder + "/" + name;
      picture.bytes = parts[i].bytes;
      picture.besidePage = true;
      pictures.push_back(std::move(picture));
    }
    html = ReplaceInlineReferences(html, parts, addresses);
  }
  if (options.headers) {
    TPrintOptions print;
    print.paperStyle = false;
    InsertAfterBodyTag(html, PrintHeadingHtml(message, print));
  }
  files.push_back(TPlannedFile::Data(base + ".html", TextFileBytes(html)));
  for (auto& picture : pictures) files.push_back(std::move(picture));
}

// The files of one message, in the order eml, html (then its pictures), text, original,
// attachments, pdf. The PDF is rendered here when `withPdf`.
std::vector<TPlannedFile> PlanFiles(const mail::TMailMessage& message, const TMessageRef& ref, unsigned kinds,
                                    const TExportOptions& options, bool withPdf) {
  const std::string base = MessageBaseName(ref).native();
  std::vector<TPlannedFile> files;
  // The message as an Internet message: an Outlook item converted, an archive's message split out of
  // it (a PST message converted), any other file as it is.
  if ((kinds & ekEml) != 0) {
    files.push_back(TPlannedFile::Data(base + ".eml", InternetMessageBytes(ref)));
  }
  if ((kinds & ekHtml) != 0) PlanHtmlPage(message, base, options.html, files);
  if ((kinds & ekText) != 0) files.push_back(TPlannedFile::Data(base + ".txt", TextFileBytes(MessageTextExport(message))));
  if ((kinds & ekOriginal) != 0) files.push_back(TPlannedFile::Data(base + ".txt", TextFileBytes(MessageOriginalText(message))));
  if ((kinds & ekAttachments) != 0) {
    for (const auto& named : NamedAttachments(message)) {
      TPlannedFile file;
      file.name = mail::ToUtf8(SafeAttachmentFileName(named.caption));
      file.attachment = named.attachment;
      files.push_back(std::move(file));
    }
  }
  if ((kinds & ekPdf) != 0 && withPdf) {
    TPlannedFile pdf;
    pdf.name = base + ".pdf";
    try {
      pdf.bytes = MessagePdf(message, options.renderPdf, options.pdf);
    } catch (const std::exception& error) {
      pdf.failure = error.what();
    }
    files.push_back(std::move(pdf));
  }
  return files;
}

// Writes a picture of an HTML page into the page's folder (`relative` is "NAME_files/name"), made
// when missing. The folder is not followed when it is a link; an existing file of the name is
// taken as the picture (its name holds the content's hash) and left as it is. "" or the reason.
std::string WritePictureBesidePage(const path& folder, const std::string& relative, std::string_view bytes) {
  const std::size_t slash = relative.find('/');
  const std::string pictures = relative.substr(0, slash);
  const std::string name = relative.substr(slash + 1);
  const path pictureFolder = folder / pictures;
  if (::mkdir(pictureFolder.c_str(), 0755) != 0 && errno != EEXIST) return std::strerror(errno);
  const int directory = ::open(pictureFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory < 0) return std::strerror(errno);
  const int handle = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  const int openError = errno;
  ::close(directory);
  if (handle < 0) return openError == EEXIST ? std::string() : std::strerror(openError);
  const int writeError = WriteAll(handle, bytes);
  const int closeError = ::close(handle) == 0 ? 0 : errno;
  if (writeError != 0 || closeError != 0) {
    ::unlink((pictureFolder / name).c_str());
    return std::strerror(writeError != 0 ? writeError : closeError);
  }
  return {};
}

// An open unnamed file; closed (and so gone) unless it was given to someone else first. An outcome
// that is never delivered (the run ended at an error before it) takes its files with it.
class TUnnamedHandle {
 public:
  TUnnamedHandle() = default;
  explicit TUnnamedHandle(int handle) : FHandle(handle) {}
  TUnnamedHandle(TUnnamedHandle&& other) noexcept : FHandle(std::exchange(other.FHandle, -1)) {}
  TUnnamedHandle& operator=(TUnnamedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      FHandle = std::exchange(other.FHandle, -1);
    }
    return *this;
  }
  ~TUnnamedHandle() { Close(); }

  int Get() const { return FHandle; }
  // 0 or errno.
  int Close() {
    if (FHandle < 0) return 0;
    return ::close(std::exchange(FHandle, -1)) == 0 ? 0 : errno;
  }

 private:
  int FHandle = -1;
};

// What one message gave, file by file in order: a file written, or a failure (a message that
// cannot be read gives one failure and nothing else).
struct TMessageOutcome {
  struct TFile {
    path written;
    std::optional<TFileFailure> failure;
    // A file written without a name (unnamed_file.h), named when the outcome is delivered: its open
    // handle and wanted name. Or, when its data could not be written, the wanted name and reason
    // (handle -1), so the failure names the variant one job would have tried.
    bool awaitsName = false;
    TUnnamedHandle unnamedHandle;
    std::string wantedName;
    std::string unnamedFailure;

    // A picture beside an HTML page, which other pages may show too: never removed again.
    bool shared = false;

    static TFile Written(path file, bool shared = false) {
      TFile result;
      result.written = std::move(file);
      result.shared = shared;
      return result;
    }
    static TFile Failed(TFileFailure failure) {
      TFile result;
      result.failure = std::move(failure);
      return result;
    }
  };
  std::vector<TFile> files;
  path messageFile;
  std::size_t heldHandles = 0;  // unnamed files still open, counted against the run's budget
};

// Unnamed files open at a time across a run, at most (each is a descriptor until it is named): half
// of the descriptors the process may open, the rest left for the messages, archives and the program.
// A message with more files than are left waits until it is next to be delivered and then names and
// writes its files as it goes.
std::size_t HeldUnnamedFilesBudget() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 512;
  return std::max<std::size_t>(64, static_cast<std::size_t>(limit.rlim_cur / 2));
}
// Files of one message created in its turn and written after it, at most; a message with more
// writes each file as it is created.
constexpr std::size_t kFilesCreatedAheadOfWriting = 32;
// Messages started but not yet delivered, per job, when they are written to unnamed files.
constexpr std::size_t kUnnamedWindowPerJob = 32;

// One export run into one folder. Remembers, per wanted name, the number of the variant it took
// last, so that the hundredth "image001.png" of a run does not test the ninety-nine before it.
// Names are only ever claimed by one thread at a time (in list order).
class TExportRun {
 public:
  TExportRun(path folder, const TExportOptions& options, unsigned kinds)
      : FFolder(std::move(folder)), FOnFailure(options.onFailure), FOptions(options), FKinds(kinds) {}

  // With several jobs a failure without a handler ends the run like a handler that returns false,
  // and is raised by RaiseHeldFailure once the workers have ended and the files of the messages
  // after it are removed again.
  void HoldFailureWithoutHandler() {
    if (FOnFailure) return;
    FOnFailure = [this](const TFileFailure& failure) {
      FHeldFailure = failure;
      return false;
    };
  }
  void RaiseHeldFailure() {
    if (FHeldFailure) throw EFileFailure(*FHeldFailure);
  }

  // With one job: loads, names and writes one message, handing each failure to the handler at
  // once. False when the handler ended the run.
  bool ExportInTurn(const TMessageRef& ref) {
    std::unique_ptr<mail::TMailMessage> message;
    std::vector<TPlannedFile> files;
    try {
      message = LoadMessage(ref, TAttachmentKeeping::Memory);
      files = PlanFiles(*message, ref, FKinds, FOptions, true);
    } catch (const std::exception& error) {
      return Fail(ReadFailure(ref.file, error));
    }
    for (auto& file : files) {
      if (!file.failure.empty()) {
        if (!Fail(WriteFailure(ref.file, FFolder / file.name, file.failure))) return false;
        continue;
      }
      if (file.besidePage) {
        const std::string reason = WritePictureBesidePage(FFolder, file.name, file.bytes);
        if (!reason.empty()) {
          if (!Fail(WriteFailure(ref.file, FFolder / file.name, reason))) return false;
        } else {
          FResult.written.push_back(FFolder / file.name);
        }
        continue;
      }
      std::string reason;
      const auto create = [&](const path& target) {
        if (file.attachment != nullptr) return SaveAttachmentExclusive(*file.attachment, target, reason);
        const int error = WriteNewFile(target, file.bytes);
        if (error != 0) reason = std::strerror(error);
        return error;
      };
      path written;
      if (!Claim(file.name, create, written)) {
        if (!Fail(WriteFailure(ref.file, written, reason))) return false;
        continue;
      }
      FResult.written.push_back(std::move(written));
    }
    return true;
  }

  // With several jobs, on a worker: loads the message and prepares its files, then writes them
  // without names (WriteUnnamed) where the folder takes unnamed files, or else creates them in the
  // message's turn (CreateAndFill).
  TMessageOutcome ExportOnWorker(const TMessageRef& ref, TOrderedTurn& turn, bool unnamed) {
    TMessageOutcome outcome;
    std::unique_ptr<mail::TMailMessage> message;
    std::vector<TPlannedFile> files;
    try {
      message = LoadMessage(ref, TAttachmentKeeping::Memory);
      files = PlanFiles(*message, ref, FKinds, FOptions, true);
    } catch (const std::exception& error) {
      outcome.files.push_back(TMessageOutcome::TFile::Failed(ReadFailure(ref.file, error)));
      return outcome;
    }
    // Files that could not be made, and pictures beside a page, are done before any is named; the
    // others keep their places among them.
    std::vector<std::optional<TMessageOutcome::TFile>> settled(files.size());
    std::vector<TPlannedFile> named;
    for (std::size_t i = 0; i < files.size(); ++i) {
      TPlannedFile& file = files[i];
      if (!file.failure.empty()) {
        settled[i] = TMessageOutcome::TFile::Failed(WriteFailure(ref.file, FFolder / file.name, file.failure));
      } else if (file.besidePage) {
        const std::string reason = WritePictureBesidePage(FFolder, file.name, file.bytes);
        settled[i] = reason.empty() ? TMessageOutcome::TFile::Written(FFolder / file.name, true)
                                    : TMessageOutcome::TFile::Failed(WriteFailure(ref.file, FFolder / file.name, reason));
      } else {
        named.push_back(std::move(file));
      }
    }
    TMessageOutcome written = unnamed ? WriteUnnamed(ref, named, turn) : CreateAndFill(ref, named, turn);
    if (named.size() == files.size()) return written;
    // The outcome of a message whose turn was never reached (the run ended) has no files.
    if (written.files.size() != named.size()) return written;
    TMessageOutcome merged;
    merged.messageFile = std::move(written.messageFile);
    merged.heldHandles = written.heldHandles;
    std::size_t next = 0;
    for (auto& entry : settled) {
      if (entry) merged.files.push_back(std::move(*entry));
      else merged.files.push_back(std::move(written.files[next++]));
    }
    return merged;
  }

  // In the message's turn creates its files (deciding the names exactly as ExportInTurn would); then
  // writes their data.
  TMessageOutcome CreateAndFill(const TMessageRef& ref, std::vector<TPlannedFile>& files, TOrderedTurn& turn) {
    TMessageOutcome outcome;
    struct TCreated {
      path target;
      int handle = -1;  // the empty file to fill
      std::string failure;  // the reason when it could not be created
    };
    std::vector<TCreated> created(files.size());
    const auto fill = [&](std::size_t i) {
      TCreated& entry = created[i];
      if (!entry.failure.empty()) return;
      const int error = files[i].attachment != nullptr
                            ? FillAttachmentFile(*files[i].attachment, entry.target, entry.handle, entry.failure)
                            : FillNewFile(entry.target, entry.handle, files[i].bytes);
      if (error != 0 && entry.failure.empty()) entry.failure = std::strerror(error);
    };
    // A message with many files (thousands of attachments happen) writes each one as soon as it is
    // created, in its turn: holding them all open until the turn passes could run out of descriptors.
    const bool writeInTurn = files.size() > kFilesCreatedAheadOfWriting;
    turn.Wait();
    for (std::size_t i = 0; i < files.size(); ++i) {
      TCreated& entry = created[i];
      const auto create = [&](const path& target) {
        if (files[i].attachment != nullptr) return CreateAttachmentFile(target, entry.handle, entry.failure);
        const int error = CreateNewFile(target, entry.handle);
        if (error != 0) entry.failure = std::strerror(error);
        return error;
      };
      if (Claim(files[i].name, create, entry.target)) entry.failure.clear();
      else if (entry.failure.empty()) entry.failure = "cannot be created";
      if (writeInTurn) fill(i);
    }
    turn.Pass();
    for (std::size_t i = 0; i < files.size(); ++i) {
      TCreated& entry = created[i];
      if (!writeInTurn) fill(i);
      if (entry.failure.empty()) outcome.files.push_back(TMessageOutcome::TFile::Written(std::move(entry.target)));
      else outcome.files.push_back(TMessageOutcome::TFile::Failed(WriteFailure(ref.file, entry.target, entry.failure)));
    }
    return outcome;
  }

  // Writes each file of a message without a name; Deliver names them in list order. No worker waits
  // for the messages before its own, except one whose files would pass the budget of open files.
  TMessageOutcome WriteUnnamed(const TMessageRef& ref, std::vector<TPlannedFile>& files, TOrderedTurn& turn) {
    TMessageOutcome outcome;
    // The turn is not waited for: names are decided by Deliver.
    if (FHeldHandles.fetch_add(files.size()) + files.size() > FHeldBudget) {
      FHeldHandles.fetch_sub(files.size());
      if (!turn.WaitUntilNextToDeliver()) return outcome;
      TInTurn inTurn;
      return CreateAndFill(ref, files, inTurn);
    }
    outcome.messageFile = ref.file;
    outcome.heldHandles = files.size();
    for (auto& planned : files) {
      TMessageOutcome::TFile file;
      file.awaitsName = true;
      file.wantedName = std::move(planned.name);
      int handle = -1;
      if (const int error = CreateUnnamedFile(FFolder, handle); error != 0) {
        file.unnamedFailure = std::strerror(error);
      } else if (planned.attachment != nullptr) {
        file.unnamedFailure = WriteAttachmentData(*planned.attachment, handle);
      } else if (const int error = WriteAll(handle, planned.bytes); error != 0) {
        file.unnamedFailure = std::strerror(error);
      }
      // A file whose data could not be written is closed at once, and is gone with it.
      TUnnamedHandle written(handle);
      if (file.unnamedFailure.empty()) file.unnamedHandle = std::move(written);
      outcome.files.push_back(std::move(file));
    }
    return outcome;
  }

  // On the calling thread, in list order: the outcome of message `index`, exported by a worker.
  // Once a failure has ended the run, the files the workers wrote after it are removed again (or
  // never named): one job would not have written them, and the folder holds exactly what one job
  // leaves.
  bool Deliver(std::size_t index, TMessageOutcome&& outcome) {
    for (auto& file : outcome.files) {
      if (file.awaitsName) NameUnnamed(file, outcome.messageFile);
    }
    FHeldHandles.fetch_sub(outcome.heldHandles);
    for (auto& file : outcome.files) {
      if (!FResult.completed) {
        if (!file.failure && !file.shared) {
          std::error_code ignored;
          std::filesystem::remove(file.written, ignored);  // created by this run, exclusively
        }
        continue;
      }
      if (file.failure) {
        if (!Fail(*file.failure)) FEndedAfter = index + 1;
      } else {
        FResult.written.push_back(std::move(file.written));
      }
    }
    return FResult.completed;
  }

  // The number of messages handled when a failure ended the run; 0 when none did.
  std::size_t EndedAfter() const { return FEndedAfter; }

  TExportResult& Result() { return FResult; }

 private:
  // The turn of a message that waited until it was next to be delivered: it holds it already.
  class TInTurn final : public TOrderedTurn {
   public:
    void Wait() override {}
    void Pass() override {}
    bool WaitUntilNextToDeliver() override { return true; }
  };

  // Turns an unnamed file of an outcome into a written file or a failure, closing its handle. The
  // name is the first free variant of the wanted one, as with one job; a file whose data could not
  // be written fails naming the variant one job would have created and removed again.
  void NameUnnamed(TMessageOutcome::TFile& file, const path& messageFile) {
    TUnnamedHandle handle = std::move(file.unnamedHandle);
    const std::string name = std::move(file.wantedName);
    file.awaitsName = false;
    if (!FResult.completed) return;  // closed unnamed: gone
    path target;
    if (handle.Get() < 0) {
      Claim(
          name,
          [](const path& candidate) {
            struct stat entry {};
            return ::lstat(candidate.c_str(), &entry) == 0 ? EEXIST : EIO;
          },
          target);
      file.failure = WriteFailure(messageFile, target, file.unnamedFailure);
      return;
    }
    std::string reason;
    const bool named = Claim(name,
                             [&](const path& candidate) {
                               const int error = NameUnnamedFile(handle.Get(), candidate);
                               if (error != 0 && error != EEXIST) reason = std::strerror(error);
                               return error;
                             },
                             target);
    const int closeError = handle.Close();
    if (named && closeError != 0) {
      reason = std::strerror(closeError);
      ::unlink(target.c_str());  // named a moment ago by this run
    }
    if (reason.empty()) file.written = std::move(target);
    else file.failure = WriteFailure(messageFile, target, reason);
  }


  // Creates the first free variant of `name` in the folder through `create` (0, EEXIST to move on,
  // or another value), setting `target` to the name created, or tried last when it fails. The
  // exclusive create is what tells a taken name (any entry, a folder or a dangling link included), so
  // the names are those NextFreeFileName gives, without a lookup of each before it is created.
  template <class Create>
  bool Claim(const std::string& name, Create create, path& target) {
    const path wanted = FFolder / name;
    int& next = FNextNumber[wanted.native()];
    int number = std::max(next, 1);
    for (;;) {
      target = NumberedFileName(wanted, number);
      const int error = create(target);
      if (error == EEXIST) {
        ++number;
        continue;
      }
      if (error != 0) return false;
      next = number + 1;
      return true;
    }
  }

  bool Fail(const TFileFailure& failure) {
    const bool goOn = ReportFailure(FOnFailure, failure);
    FResult.failures.push_back(failure);
    if (!goOn) FResult.completed = false;
    return goOn;
  }

  path FFolder;
  TFailureHandler FOnFailure;
  const TExportOptions& FOptions;
  std::optional<TFileFailure> FHeldFailure;
  std::size_t FEndedAfter = 0;
  unsigned FKinds;
  TExportResult FResult;
  std::unordered_map<std::string, int> FNextNumber;
  std::atomic<std::size_t> FHeldHandles{0};
  const std::size_t FHeldBudget = HeldUnnamedFilesBudget();
};

}  // namespace

namespace detail {

void SetUnnamedFilesRefusedForTest(bool refused) { UnnamedFilesRefused() = refused; }

}  // namespace detail

bool SaveAttachment(int AttachIndex, const path& SaveFile, const path& EmlFile) {
  return SaveAttachment(AttachIndex, SaveFile, TMessageRef{EmlFile, {}});
}

bool SaveAttachment(int AttachIndex, const path& SaveFile, const TMessageRef& message) {
  std::vector<std::u16string> list;
  ReadEMLFileAttachments(message, list, AttachIndex, SaveFile);
  return AttachIndex >= 0 && static_cast<std::size_t>(AttachIndex) < list.size();
}

void SaveMessagePdf(const path& emlFile, const path& target, const TPdfRenderer& renderPdf,
                    const TMessagePdfOptions& pdf) {
  SaveMessagePdf(TMessageRef{emlFile, {}}, target, renderPdf, pdf);
}

void SaveMessagePdf(const TMessageRef& ref, const path& target, const TPdfRenderer& renderPdf,
                    const TMessagePdfOptions& pdf) {
  const std::unique_ptr<mail::TMailMessage> message = LoadMessage(ref);
  std::string bytes;
  try {
    bytes = MessagePdf(*message, renderPdf, pdf);
  } catch (const std::exception& error) {
    throw EFileFailure(WriteFailure(ref.file, target, error.what()));
  }
  WriteBinaryFile(target, bytes);
}

TExportResult SaveAttachmentsToFolder(const path& folder, const path& emlFile, const TExportOptions& options) {
  return SaveAttachmentsToFolder(folder, TMessageRef{emlFile, {}}, options);
}

TExportResult SaveAttachmentsToFolder(const path& folder, const TMessageRef& message, const TExportOptions& options) {
  return ExportMessages(std::vector<TMessageRef>{message}, folder, ekAttachments, options);
}

TExportResult ExportMessages(const std::vector<path>& messageFiles, const path& folder, unsigned kinds,
                             const TExportOptions& options) {
  return ExportMessages(MessageRefsOf(messageFiles), folder, kinds, options);
}

TExportResult ExportMessages(const std::vector<TMessageRef>& messages, const path& folder, unsigned kinds,
                             const TExportOptions& options) {
  TExportRun run(folder, options, kinds);
  TBatchRunStatus status;
  // The PDF renderer runs the web engine, which works on the calling thread only.
  const bool oneJob = ((kinds & ekPdf) != 0 && !options.renderPdfOnWorkers) ||
                      std::min<std::size_t>(options.workers.jobs == 0 ? AvailableCores() : options.workers.jobs,
                                            messages.size()) <= 1;
  if (oneJob) {
    TWorkerOptions workers = options.workers;
    workers.jobs = 1;
    bool goOn = true;
    status = RunInOrder(
        messages.size(), workers,
        [&](std::size_t index, TOrderedTurn&) {
          if (options.onMessage) options.onMessage(index, messages[index].file);
          goOn = run.ExportInTurn(messages[index]);
        },
        [&](std::size_t) { return goOn; });
  } else {
    run.HoldFailureWithoutHandler();
    // Where the folder takes unnamed files no worker waits for the names of the messages before its
    // own, and a message's results are only open files: many more of them may wait to be delivered
    // behind a large message than when each holds its planned files.
    const bool unnamed = !UnnamedFilesRefused() && FolderTakesUnnamedFiles(folder);
    TWorkerOptions workers = options.workers;
    if (unnamed && workers.window == 0)
      workers.window = kUnnamedWindowPerJob * (workers.jobs == 0 ? AvailableCores() : workers.jobs);
    status = RunInOrderWithResults<TMessageOutcome>(
        messages.size(), workers,
        [&](std::size_t index, TOrderedTurn& turn) { return run.ExportOnWorker(messages[index], turn, unnamed); },
        [&](std::size_t index, TMessageOutcome&& outcome) {
          if (options.onMessage && run.Result().completed) options.onMessage(index, messages[index].file);
          return run.Deliver(index, std::move(outcome));
        });
    run.RaiseHeldFailure();
  }
  TExportResult& result = run.Result();
  result.done = run.EndedAfter() != 0 ? run.EndedAfter() : status.delivered;
  result.stopped = status.stopped && result.completed;
  return std::move(result);
}

TExportResult SaveAllHtml(const std::vector<path>& messageFiles, const path& foldername,
                          const TExportOptions& options) {
  return ExportMessages(messageFiles, foldername, ekHtml, options);
}

TExportResult SaveAllText(const std::vector<path>& messageFiles, const path& foldername,
                          const TExportOptions& options) {
  return ExportMessages(messageFiles, foldername, ekText, options);
}

TExportResult SaveAllOriginal(const std::vector<path>& messageFiles, const path& foldername,
                              const TExportOptions& options) {
  return ExportMessages(messageFiles, foldername, ekOriginal, options);
}

TExportResult SaveAllAttachmentsToFolder(const std::vector<path>& messageFiles, const path& folder,
                                         const TExportOptions& options) {
  return ExportMessages(messageFiles, folder, ekAttachments, options);
}

}  // namespace ostrel::core
