// The message view: the header pane, the six views and the preview of the message on screen (the
// row whose selection changed last, or a message attached to it), their popup menus, the
// remote-content bar and the trail of attached messages.

#include <Qsci/qsciscintilla.h>

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelection>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

#include "app/core/private_temp_folder.h"
#include "app/window/main_window.h"
#include "app/window/core_bridge.h"
#include "app/window/header_pane.h"
#include "app/window/preview_view.h"
#include "ui/app_dialogs.h"
#include "ui/desktop_shell.h"

namespace ostrel::app {

namespace {

void ShowPlainText(QPlainTextEdit* view, const QString& text) {
  view->setPlainText(text);
  view->moveCursor(QTextCursor::Start);
  view->verticalScrollBar()->setValue(0);
  view->horizontalScrollBar()->setValue(0);
}

QString FileNameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

// The trail's caption of a row's message: "archive.mbox › 12", without the archive's folder.
QString TrailCaption(const core::TMessageRef& message) {
  const QString file = QString::fromStdString(message.file.string());
  return FileNameOf(file) + MessageCaption(message).mid(file.size());
}

}  // namespace

QWidget* MainWindow::CreateMessagePane(QWidget* parent) {
  auto* messagePane = new QWidget(parent);
  messagePane->setObjectName(QStringLiteral("messagePane"));
  auto* messageLayout = new QVBoxLayout(messagePane);
  messageLayout->setContentsMargins(0, 0, 0, 0);
  messageLayout->setSpacing(2);

  MessageTrail = new QWidget(messagePane);
  MessageTrail->setObjectName(QStringLiteral("messageTrail"));
  auto* trailLayout = new QHBoxLayout(MessageTrail);
  trailLayout->setContentsMargins(4, 2, 4, 0);
  BackButton = new QPushButton(QIcon::fromTheme(QStringLiteral("go-previous")), QStringLiteral("&Back"), MessageTrail);
  BackButton->setObjectName(QStringLiteral("backButton"));
  MessageTrailLabel = new QLabel(MessageTrail);
  MessageTrailLabel->setObjectName(QStringLiteral("messageTrailLabel"));
  MessageTrailLabel->setTextFormat(Qt::PlainText);
  trailLayout->addWidget(BackButton);
  trailLayout->addWidget(MessageTrailLabel, 1);
  MessageTrail->hide();
  messageLayout->addWidget(MessageTrail);
  Bind(BackButton, &QPushButton::clicked, &MainWindow::GoBackToParentMessage);

  HeaderPane = new THeaderPane(messagePane);
  messageLayout->addWidget(HeaderPane);
  connect(HeaderPane, &THeaderPane::AttachmentActivated, this,
          [this](int index) { Guarded([this, index] { AttachmentActivated(index); }); });
  connect(HeaderPane, &THeaderPane::AttachmentSaveAsRequested, this,
          [this](int index) { Guarded([this, index] { AttachmentSaveAs(index); }); });
  return messagePane;
}

QWidget* MainWindow::CreatePreviewPage(QWidget* parent) {
  auto* previewPage = new QWidget(parent);
  auto* previewLayout = new QVBoxLayout(previewPage);
  previewLayout->setContentsMargins(0, 0, 0, 0);
  previewLayout->setSpacing(0);

  auto* bar = new QFrame(previewPage);
  RemoteContentBar = bar;
  bar->setObjectName(QStringLiteral("remoteContentBar"));
  bar->setStyleSheet(QStringLiteral("#remoteContentBar { background: #fff4ce; border-bottom: 1px solid #e0c870; }"
                                    "#remoteContentBar QLabel { color: #3b3000; }"));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(8, 3, 8, 3);
  RemoteContentLabel = new QLabel(bar);
  RemoteContentLabel->setObjectName(QStringLiteral("remoteContentLabel"));
  LoadRemoteContentButton = new QPushButton(QStringLiteral("&Load remote content"), bar);
  LoadRemoteContentButton->setObjectName(QStringLiteral("loadRemoteContent"));
  barLayout->addWidget(RemoteContentLabel, 1);
  barLayout->addWidget(LoadRemoteContentButton);
  bar->hide();
  Bind(LoadRemoteContentButton, &QPushButton::clicked, &MainWindow::LoadRemoteContent);
  previewLayout->addWidget(bar);

  Preview = new TPreviewView(FShell, previewPage);
  Preview->setObjectName(QStringLiteral("previewView"));
  Preview->setAcceptDrops(false);
  previewLayout->addWidget(Preview, 1);
  return previewPage;
}

void MainWindow::FileListSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (FRemovingRows) return;
  // Every row whose selection state changed is shown in turn, the way the list reports them one by
  // one; reading a message is only needed for the last one, which is what stays on screen. A row
  // that became selected comes after the rows that lost their selection.
  int row = -1;
  const QModelIndex current = FileList->currentIndex();
  if (current.isValid() && selected.contains(current)) {
    row = current.row();
  } else if (!selected.indexes().isEmpty()) {
    row = selected.indexes().constLast().row();
  } else if (current.isValid() && deselected.contains(current)) {
    row = current.row();
  } else if (!deselected.indexes().isEmpty()) {
    row = deselected.indexes().constLast().row();
  }
  if (row < 0 || row >= FileList->rowCount()) return;
  Guarded([this, row] { ShowRow(row); });
}

void MainWindow::ShowRow(int row) {
  const core::TMessageRef message = RowMessage(row);
  FShownMessages = {message};
  FShownCaptions = QStringList{TrailCaption(message)};
  ShowMessage(message);
}

// One load fills every view. When it fails, every view is emptied and the header pane says why
// (the error box shows the same), so nothing of the previous message stays next to this row.
void MainWindow::ShowMessage(const core::TMessageRef& message) {
  FRemoteAllowed = false;
  ShowMessageTrail();
  try {
    FShownViews = std::make_unique<TMessageViews>(ReadMessageViews(message));
  } catch (const std::exception& error) {
    ClearMessageViews(QStringLiteral("This message cannot be shown: %1").arg(QString::fromUtf8(error.what())));
    throw;
  }
  const TMessageViews& views = *FShownViews;
  AttachmentsList->clear();
  FillAttachments(views.Attachments);
  HeaderPane->ShowMessage(views.Header, views.Chips);
  PartsList->clear();
  PartsList->addItems(views.Parts);
  // Below the parts, greyed and not selectable: what the reader tolerated in the file.
  for (const QString& note : views.Diagnostics) {
    auto* item = new QListWidgetItem(QStringLiteral("Tolerated: ") + note, PartsList);
    item->setFlags(Qt::NoItemFlags);
  }
  ShowPlainText(TextView, views.Text);
  ShowPlainText(OriginalView, views.Original);
  HtmlTabs->setCurrentIndex(0);
  ShowHtmlSource(views.Html);
  ShowPreview();
}

void MainWindow::ClearMessageViews(const QString& reason) {
  FShownViews.reset();
  if (reason.isEmpty()) {
    // Nothing on screen any more: the trail goes too.
    FShownMessages.clear();
    FShownCaptions.clear();
    ShowMessageTrail();
  }
  AttachmentsList->clear();
  PartsList->clear();
  TextView->clear();
  OriginalView->clear();
  SourceEditor->clear();
  RemoteContentBar->hide();
  HeaderPane->Clear(reason);
  Preview->ShowBlank();
}

void MainWindow::ShowMessageTrail() {
  MessageTrail->setVisible(FShownMessages.size() > 1);
  MessageTrailLabel->setText(FShownCaptions.join(QStringLiteral(" \u203A ")));
}

void MainWindow::FillAttachments(const QStringList& captions) {
  for (const QString& caption : captions) {
    auto* item = new QTreeWidgetItem(AttachmentsList, {caption});
    item->setToolTip(0, caption);
  }
}

void MainWindow::ShowHtmlSource(const QString& html) {
  SourceEditor->clear();
  if (html.isEmpty()) return;
  // The editor is loaded from "temp.html" in the data folder, which stays there after the run.
  const QString tempFile = FDataFolder + QStringLiteral("temp.html");
  WriteHtmlSourceFile(tempFile, html);
  QFile file(tempFile);
  if (!file.open(QIODevice::ReadOnly)) return;
  QByteArray bytes = file.readAll();
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  SourceEditor->setText(QString::fromUtf8(bytes));
}

// The HTML text when there is one, with the message's own pictures served from memory and remote
// loads refused unless "Load remote content" was chosen; else the plain text. The source view and
// the HTML exports are not touched by either.
void MainWindow::ShowPreview() {
  const QString text = SourceEditor->text();
  RemoteContentBar->hide();
  if (text.isEmpty()) {
    if (FShownViews && !FShownViews->Text.isEmpty()) {
      Preview->WriteHTMLToBrowser(PlainTextPreviewHtml(FShownViews->Text));
    } else {
      Preview->ShowBlank();
    }
    return;
  }
  QList<TPreviewResource> resources;
  QString html = PreparePreviewHtml(text);
  if (FShownViews && !FShownViews->InlineParts.empty()) {
    for (const auto& part : FShownViews->InlineParts)
      resources.append({QString::fromStdU16String(part.contentType).toLatin1(),
                        QByteArray(part.bytes.data(), qsizetype(part.bytes.size()))});
    html = PreviewHtmlWithInlineParts(html, FShownViews->InlineParts, Preview->NextResourcePrefix());
  }
  const TRemoteCount remote = CountRemoteReferences(html);
  if (remote.Items > 0 && !FRemoteAllowed) {
    RemoteContentLabel->setText(RemoteContentCaption(remote));
    RemoteContentBar->show();
  }
  Preview->WriteHTMLToBrowser(html, resources, FRemoteAllowed);
}

void MainWindow::LoadRemoteContent() {
  FRemoteAllowed = true;
  ShowPreview();
}

QString MainWindow::ShownMessagePath() const {
  return FShownMessages.empty() ? QString() : QString::fromStdString(FShownMessages.back().file.string());
}

core::TMessageRef MainWindow::MessageOfRow(int row) const {
  const core::TMessageRef message = RowMessage(row);
  return FShownMessages.size() > 1 && FShownMessages.front() == message ? FShownMessages.back() : message;
}

QString MainWindow::PrivateTempFolder() {
  if (!FTempFolder) FTempFolder = std::make_unique<core::TPrivateTempFolder>();
  return QString::fromStdString(FTempFolder->Path().string());
}

void MainWindow::OpenAttachedMessage(const QString& messageFile, const QString& caption) {
  FShownMessages.push_back(MessageOfFile(messageFile));
  FShownCaptions.append(caption);
  ShowMessage(FShownMessages.back());
}

void MainWindow::OpenAttachmentAsMessage(int index) {
  if (!FShownViews || index < 0 || index >= FShownViews->Chips.size()) return;
  const QString caption = FShownViews->Chips[index].Caption;
  // Each opened message gets a folder of its own, so names never collide along the trail.
  const QString folder = PrivateTempFolder() + QStringLiteral("/%1").arg(FShownMessages.size());
  QDir().mkpath(folder);
  OpenAttachedMessage(SaveAttachmentIntoFolder(FShownMessages.back(), index, folder), caption);
}

void MainWindow::GoBackToParentMessage() {
  if (FShownMessages.size() < 2) return;
  FShownMessages.pop_back();
  FShownCaptions.removeLast();
  ShowMessage(FShownMessages.back());
}

void MainWindow::AttachmentActivated(int index) {
  if (!FShownViews || index < 0 || index >= FShownViews->Chips.size()) return;
  if (FShownViews->Chips[index].IsMessage) {
    OpenAttachmentAsMessage(index);
    return;
  }
  const QString folder = PrivateTempFolder() + QStringLiteral("/%1").arg(FShownMessages.size());
  QDir().mkpath(folder);
  FShell.OpenUrl(QUrl::fromLocalFile(SaveAttachmentIntoFolder(FShownMessages.back(), index, folder)));
}

void MainWindow::AttachmentSaveAs(int index) {
  if (!FShownViews || index < 0 || index >= FShownViews->Chips.size()) return;
  const QString target = FDialogs.ChooseSaveFile(this, FShownViews->Chips[index].Caption);
  if (target.isEmpty()) return;
  SaveAttachment(index, target, FShownMessages.back());
}

void MainWindow::AttachmentsListDoubleClicked() {
  QTreeWidgetItem* item = AttachmentsList->currentItem();
  if (item == nullptr) return;
  const int index = AttachmentsList->indexOfTopLevelItem(item);
  if (FShownViews && index >= 0 && index < FShownViews->Chips.size() && FShownViews->Chips[index].IsMessage)
    OpenAttachmentAsMessage(index);
}

void MainWindow::CopyText() { TextView->copy(); }
void MainWindow::SelectAllText() { TextView->selectAll(); }
void MainWindow::CopyOriginal() { OriginalView->copy(); }
void MainWindow::SelectAllOriginal() { OriginalView->selectAll(); }

}  // namespace ostrel::app
