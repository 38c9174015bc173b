#pragma once
// The header pane above the message views: Subject, From, To, Cc and Date of the message on screen,
// and its named attachments as chips (icon, name, size), leaving out the pictures its text shows. A click on a chip asks to open it; its
// popup menu offers Open and Save As. Long recipient lists show one line ending in "and N more";
// a click on the line shows them all. It only draws: the texts come from the core.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/window/core_bridge.h"

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace ostrel::app {

class THeaderPane : public QWidget {
  Q_OBJECT

 public:
  explicit THeaderPane(QWidget* parent = nullptr);

  void ShowMessage(const TMessageHeader& header, const QList<TAttachmentChip>& chips);
  // Empties the pane; a non-empty `reason` is shown in its place (a message that cannot be read).
  void Clear(const QString& reason = {});

  // Entries shown before "and N more".
  static constexpr int kShownRecipients = 3;

 signals:
  void AttachmentActivated(int index);
  void AttachmentSaveAsRequested(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetAddressRow(QLabel* caption, QLabel* value, const QStringList& entries);

  QLabel* FSubject;
  QLabel* FFromCaption;
  QLabel* FFrom;
  QLabel* FToCaption;
  QLabel* FTo;
  QLabel* FCcCaption;
  QLabel* FCc;
  QLabel* FDateCaption;
  QLabel* FDate;
  QWidget* FChipRow;
  QHBoxLayout* FChipLayout;
  QList<QToolButton*> FChips;
};

}  // namespace ostrel::app
