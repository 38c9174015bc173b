#pragma once
// The file list's work off the window's thread: the folder scan of "Add Folder", the indexing of
// archives (an mbox or PST file is one row per message), and the reading of each row's subject,
// sender, date and size. Results come back to the window's thread in batches through queued calls,
// so the window stays responsive on folders of thousands of files and archives of thousands of
// messages, and fills its rows as they come.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "app/core/list_fields.h"
#include "app/core/message_ref.h"

namespace ostrel::app {

struct TRowFields {
  quint64 RowId = 0;
  core::TListFields Fields;
};

using TMessageRefs = std::vector<core::TMessageRef>;

class TListLoader : public QObject {
  Q_OBJECT

 public:
  explicit TListLoader(QObject* parent = nullptr);
  ~TListLoader() override;

  // Goes through `paths` one after the other: a folder is scanned (name order, see
  // ScanFolderInNameOrder), a file is taken as it is. Each file that holds many messages is indexed
  // into one reference per message. MessagesFound brings the messages in batches, ArchiveFailed each
  // archive that cannot be read, Progress what is being indexed, then ScanFinished. A scan already
  // running is cancelled first.
  void Scan(const QStringList& paths);
  // Stops the scan between two files or within an archive's indexing; ScanFinished(true) follows.
  void CancelScan();
  bool Scanning() const { return FScanning; }

  // Queues the list fields of a row for reading; FieldsRead brings them.
  void ReadFields(quint64 rowId, const core::TMessageRef& message);
  // Forgets the rows still waiting for their fields.
  void ForgetPendingFields();

 signals:
  void MessagesFound(const ostrel::app::TMessageRefs& messages);
  // "Indexing archive.mbox: 412 of 1024 MB"; an empty text when an archive is done.
  void Progress(const QString& text);
  // "Cannot open PST file /x/passworded.pst: the file is password-protected".
  void ArchiveFailed(const QString& text);
  void ScanFinished(bool cancelled);
  void FieldsRead(const QList<ostrel::app::TRowFields>& rows);

 private:
  void JoinScan();
  void FieldsLoop();

  // Folder scan and archive indexing.
  std::thread FScanThread;
  std::atomic<bool> FCancelScan{false};
  bool FScanning = false;
  quint64 FScanGeneration = 0;  // on the window's thread only

  // Field reading: one worker over a queue.
  std::thread FFieldsThread;
  std::mutex FMutex;
  std::condition_variable FWake;
  std::deque<std::pair<quint64, core::TMessageRef>> FPending;
  bool FStop = false;
};

}  // namespace ostrel::app
