/*
 * Fills a fixed-size dialog with the languages found at start-up, shows the translators of the
 * selected one and turns a confirmed change into a stored choice and a restart. The constructor
 * builds the widgets, selects the active language and records it in FLanguageAtOpen; from then on
 * a change of the list's index refreshes the translators. Confirm compares the selection with that
 * record, asks the user and passes on to RestartInLanguage, which stores the choice and writes the
 * script before it calls the launcher. An exception from those two steps is shown and leaves the
 * dialog open.
 */
#include "lang/widgets/translate_form.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>


#include "app/core/web_host.h"
#include "lang/translation.h"
#include "lang/widgets/language_combo_box.h"
#include "lang/widgets/language_flags.h"
#include "lang/widgets/restart_script.h"
#include "mail/model/text_functions.h"
#include "ui/app_dialogs.h"
#include "ui/desktop_shell.h"
#include "ui/error_box.h"

namespace ostrel::lang {

namespace {

constexpr std::u16string_view kEnglish = u"English";
constexpr std::u16string_view kTranslatorsKey = u"INFO:Translated By";
// Shown as the translator of the built-in English texts.
constexpr std::u16string_view kMakerName = u"Brimlow";
constexpr std::u16string_view kLanguageFileSuffix = u".lang.txt";

QString Tr(std::u16string_view english) { return QString::fromStdU16String(Translate(english)); }
QString ToQString(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
  // The parent owns the label and deletes it, as with the other child widgets of the form.
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setGeometry(geometry);
  return label;
}

}  // namespace

TTranslateForm::TTranslateForm(const TTranslateFormOptions& options, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FOptions(options) {
  setObjectName(QStringLiteral("languageChooser"));
  setWindowTitle(Tr(u"Language"));
  setFixedSize(622, 227);

  LanguageCaption = MakeLabel(this, "languageCaption", Tr(u"User Interface Language:"), QRect(16, 14, 290, 20));

  LanguageBox = new TLanguageComboBox(this);
  LanguageBox->setObjectName(QStringLiteral("languageBox"));
  LanguageBox->setGeometry(16, 38, 290, 26);
  LanguageBox->setIconSize(QSize(kLanguageImageSize, kLanguageImageSize));
  LanguageBox->AddSorted(ToQString(kEnglish));

  TranslatorsCaption = MakeLabel(this, "translatorsCaption", Tr(u"Translated by:"), QRect(326, 14, 280, 20));

  TranslatorsView = new QPlainTextEdit(this);
  TranslatorsView->setObjectName(QStringLiteral("translatorsView"));
  TranslatorsView->setGeometry(326, 38, 280, 128);
  TranslatorsView->setReadOnly(true);
  TranslatorsView->setLineWrapMode(QPlainTextEdit::NoWrap);
  TranslatorsView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  TranslatorsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QPalette editPalette = TranslatorsView->palette();
  // The base takes the button brush, so the read-only text does not look like an input field.
  editPalette.setBrush(QPalette::Base, editPalette.button());
  TranslatorsView->setPalette(editPalette);
  // With this policy the view emits customContextMenuRequested instead of showing its built-in
  // menu; the connection to TranslatorsMenu below depends on it.
  TranslatorsView->setContextMenuPolicy(Qt::CustomContextMenu);

  TranslatorsMenu = new QMenu(this);
  TranslatorsMenu->setObjectName(QStringLiteral("translatorsMenu"));
  QAction* copy = TranslatorsMenu->addAction(LanguageButtonIcon("copy"), Tr(u"Copy"));
  copy->setObjectName(QStringLiteral("copyTranslators"));
  QAction* selectAll = TranslatorsMenu->addAction(Tr(u"Select All"));
  selectAll->setObjectName(QStringLiteral("selectAllTranslators"));
  connect(copy, &QAction::triggered, this, &TTranslateForm::CopyTranslators);
  connect(selectAll, &QAction::triggered, this, &TTranslateForm::SelectAllTranslators);
  // A scroll area reports the position in viewport coordinates, hence the mapping through
  // viewport() and not through the view itself.
  connect(TranslatorsView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { TranslatorsMenu->popup(TranslatorsView->viewport()->mapToGlobal(at)); });

  // An empty host falls back to the default one. The length is passed with the pointer, so the
  // constant needs no terminating zero.
  const QString host = FOptions.WebHost.isEmpty()
                           ? QString::fromLatin1(core::kDefaultWebServiceHost.data(),
                                                 qsizetype(core::kDefaultWebServiceHost.size()))
                           : FOptions.WebHost;
  TranslationPageLink = MakeLabel(this, "translationPageLink", Tr(u"Contribute to Translation"), QRect(16, 192, 290, 20));
  QFont linkFont = TranslationPageLink->font();
  linkFont.setUnderline(true);
  TranslationPageLink->setFont(linkFont);
  QPalette linkPalette = TranslationPageLink->palette();
  linkPalette.setColor(QPalette::WindowText, Qt::blue);
  TranslationPageLink->setPalette(linkPalette);
  TranslationPageLink->setCursor(Qt::PointingHandCursor);
  // The tooltip is also the link's target: OpenTranslationPage reads the address back from it, so
  // a changed tooltip changes the page that opens.
  TranslationPageLink->setToolTip(QStringLiteral("https://%1/translation/").arg(host));
  // Shrinks the label from its 290 pixels to the width of its text, so that the empty space beside
  // the text does not react to clicks. It has to follow the font change, which affects the size.
  TranslationPageLink->adjustSize();
  // A QLabel has no clicked signal, so eventFilter picks the click out of the label's events.
  TranslationPageLink->installEventFilter(this);

  OkButton = new QPushButton(LanguageButtonIcon("tick_button"), Tr(u"OK"), this);
  OkButton->setObjectName(QStringLiteral("okButton"));
  OkButton->setGeometry(496, 182, 110, 32);
  OkButton->setIconSize(QSize(kLanguageImageSize, kLanguageImageSize));
  OkButton->setStyleSheet(QStringLiteral("QPushButton { padding-left: 5px; text-align: center; }"));
  OkButton->setDefault(true);
  connect(OkButton, &QPushButton::clicked, this, &TTranslateForm::Confirm);

  // Every language file found at start-up, under the name before its first ".lang.txt".
  for (const std::u16string& fileName : ActiveLanguage().LanguageFileNames)
    LanguageBox->AddSorted(QString::fromStdU16String(LanguageNameOf(fileName)));

  // The active language; English (the first "English" item) when no item carries its name.
  const QString current = QString::fromStdU16String(ActiveLanguage().CurrentLanguageName);
  int selected = -1;
  for (int i = 0; i < LanguageBox->count() && selected < 0; ++i)
    if (LanguageBox->itemText(i) == current) selected = i;
  if (selected < 0) selected = LanguageBox->findText(ToQString(kEnglish), Qt::MatchExactly | Qt::MatchCaseSensitive);
  LanguageBox->setCurrentIndex(selected);
  // Called by hand because the signal is connected only further down; without it the translators
  // of the first selection would be missing.
  LanguageChanged();
  // Taken from the box and not from the active language, so that after the fallback to English an
  // untouched selection still counts as unchanged in Confirm.
  FLanguageAtOpen = LanguageBox->currentText();
  // Connected after the box is filled, so that adding items and the first selection do not run the
  // handler and read language files.
  connect(LanguageBox, &QComboBox::currentIndexChanged, this, &TTranslateForm::LanguageChanged);

  // Centres the form on the parent's screen, or on the primary one without a parent. An available
  // area of 1920 x 1040 at the origin has its centre at (959, 519) and the form's own is (310,
  // 113), so the form moves to (649, 406). Without a screen the position is left as it is.
  if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TTranslateForm::~TTranslateForm() = default;

QString TTranslateForm::TranslatorsOf(const QString& language) const {
  // English has no language file to read, so its answer comes from the constant.
  if (language == ToQString(kEnglish)) return ToQString(kMakerName);
  const std::filesystem::path file =
      ActiveLanguage().LanguagesFolder / std::filesystem::path(mail::ToUtf8(language.toStdU16String() + std::u16string(kLanguageFileSuffix)));
  try {
    return QString::fromStdU16String(LookupInLines(kTranslatorsKey, ReadTextLines(file)));
  } catch (const ELanguageFileError&) {
    // A language file that cannot be read leaves the translators blank and the language still
    // selectable. Exceptions of other types reach the caller.
    return {};
  }
}

void TTranslateForm::LanguageChanged() {
  // The comma-separated names become one trimmed name per line: "Ann, Bob" gives "Ann" and "Bob".
  // An empty text splits into one empty piece, which clears the view.
  QStringList lines;
  for (const QString& piece : TranslatorsOf(LanguageBox->currentText()).split(u','))
    lines << QString::fromStdU16String(mail::Trim(piece.toStdU16String()));
  TranslatorsView->setPlainText(lines.join(u'\n'));
}

bool TTranslateForm::ConfirmRestart() {
  QMessageBox box(QMessageBox::Question, Tr(u"Confirmation"), Tr(u"Restart Application?"),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName(QStringLiteral("RestartConfirmation"));
  // The standard buttons keep their roles and results; only their captions are replaced by the
  // application's own translations.
  box.button(QMessageBox::Yes)->setText(Tr(u"Yes"));
  box.button(QMessageBox::No)->setText(Tr(u"No"));
  box.setDefaultButton(QMessageBox::Yes);
  // Closing the box with Escape counts as No, the only rejecting button.
  return box.exec() == QMessageBox::Yes;
}

void TTranslateForm::ShowError(const std::exception& error) {
  if (FOptions.Dialogs != nullptr) {
    app::ShowErrorBox(*FOptions.Dialogs, this, error);
  } else {
    // what() is read as UTF-8, which matches the messages that WriteRestartScript builds with
    // toStdString.
    QMessageBox::critical(this, QGuiApplication::applicationDisplayName(), QString::fromUtf8(error.what()));
  }
}

void TTranslateForm::Confirm() {
  const QString selected = LanguageBox->currentText();
  // An unchanged selection closes the dialog without a question, a stored choice or a restart.
  if (selected == FLanguageAtOpen) {
    accept();
    return;
  }
  // Declining keeps the dialog open with the new selection still in the list.
  if (!ConfirmRestart()) return;
  RestartInLanguage(selected);
}

void TTranslateForm::RestartInLanguage(const QString& language) {
  // English is built in: the empty name lets the next start choose by the system language again.
  const QString fileName =
      language == ToQString(kEnglish) ? QString() : language + ToQString(kLanguageFileSuffix);
  QString script;
  try {
    // Thrown inside the try block, so that a missing callback is reported the same way as a
    // failing one.
    if (!FOptions.SetLanguageFile) throw std::logic_error("The language choice cannot be stored.");
    FOptions.SetLanguageFile(fileName);
    QCoreApplication::processEvents();
    script = WriteRestartScript(FOptions.DataFolder, FOptions.ProgramPath.isEmpty()
                                                         ? QCoreApplication::applicationFilePath()
                                                         : FOptions.ProgramPath);
  } catch (const std::exception& error) {
    // Without the stored choice or the script a restart would come back in the old language.
    ShowError(error);
    return;
  }
  QCoreApplication::processEvents();
  TSystemRestartLauncher systemLauncher;
  // Both launchers outlive the call: the local one lives until this function returns, the other
  // belongs to the caller.
  IRestartLauncher& launcher = FOptions.Restarter != nullptr ? *FOptions.Restarter : systemLauncher;
  launcher.StartScriptAndQuit(script, FOptions.DataFolder);
  // Closes the dialog even when a supplied launcher returns without quitting the application.
  accept();
}

void TTranslateForm::OpenTranslationPage() {
  // Without a shell the click has no effect.
  if (FOptions.Shell != nullptr) FOptions.Shell->OpenUrl(QUrl(TranslationPageLink->toolTip()));
}

void TTranslateForm::CopyTranslators() { TranslatorsView->copy(); }

void TTranslateForm::SelectAllTranslators() { TranslatorsView->selectAll(); }

bool TTranslateForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TranslationPageLink && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    OpenTranslationPage();
    // The handled release goes no further; other events, including those of other buttons, take
    // the normal path.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void ShowLanguageChooser(QWidget* parent, const TTranslateFormOptions& options) {
  // The form lives on the stack and is destroyed on return, before its parent could delete it as a
  // child.
  TTranslateForm form(options, parent);
  form.exec();
}

}  // namespace ostrel::lang
