// The main window's construction, start-up sequence, layout and menus, and the handlers that hand
// over to other windows or to the desktop.

#include "app/window/app_form.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/data_folder.h"
#include "app/core/private_temp_folder.h"
#include "app/core/settings_store.h"
#include "app/core/web_host.h"
#include "app/window/core_bridge.h"
#include "app/window/file_list_columns.h"
#include "app/window/list_loader.h"
#include "ui/app_dialogs.h"
#include "ui/desktop_shell.h"
#include "ui/error_box.h"
#include "ui/popup_menu_below_button.h"
#include "app/window/preview_view.h"
#include "app/window/program_identity.h"
#include "lang/translation.h"
#include "mail/model/text_functions.h"
#include "service/checker.h"
#include "service/download_address.h"
#include "service/update_settings.h"
#include "service/widgets/new_ver.h"

// The icons live in this static library; its resources must be registered by name.
static void InitWindowResources() { Q_INIT_RESOURCE(ostrel_window); }

namespace ostrel::app {

namespace {

// Builds a resource path from the name: "add" gives ":/ostrel/icons/add.png". The paths resolve
// only after InitWindowResources() has run, so FormCreate() calls that before it asks for an icon.
QIcon AppIcon(const char* name) { return QIcon(QStringLiteral(":/ostrel/icons/%1.png").arg(QLatin1String(name))); }

QPushButton* ToolButton(QWidget* parent, const char* objectName, const QString& caption, const char* icon, int width) {
  auto* button = new QPushButton(AppIcon(icon), caption, parent);
  button->setObjectName(QLatin1String(objectName));
  // At least the usual width; wider when the caption needs it, so buttons never overlap.
  button->setMinimumWidth(width);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return button;
}

// Makes a read-only view for message text. The custom context menu policy replaces the view's
// built-in menu with a signal, which CreatePopupMenus() connects to the menu for that view; a view
// left unconnected would show no menu.
QPlainTextEdit* TextPage(QWidget* parent, const char* objectName) {
  auto* view = new QPlainTextEdit(parent);
  view->setObjectName(QLatin1String(objectName));
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  QFont font = view->font();
  font.setPointSize(11);
  view->setFont(font);
  return view;
}

constexpr std::string_view kWindowSection = "Window";

}  // namespace

// Dialogs and Shell are dereferenced here and must not be null. The callbacks may be empty: the
// menus disable the entries for them, and the update timer is not started without
// FStartUpdateCheck.
TAppForm::TAppForm(const TAppFormOptions& options, QWidget* parent)
    : QMainWindow(parent), FDialogs(*options.Dialogs), FShell(*options.Shell), FArguments(options.Arguments),
      FShowLanguageChooser(options.ShowLanguageChooser), FShowFeedback(options.ShowFeedback),
      FShowAbout(options.ShowAbout), FStartUpdateCheck(options.StartUpdateCheck), FDataFolder(options.DataFolder) {
  FormCreate();
}

TAppForm::~TAppForm() = default;

// Connects a signal to a handler without parameters. The lambda takes no arguments, so Qt drops
// those the signal carries, such as the checked state of clicked(bool), and one form serves
// buttons, actions and timers. The call runs inside Guarded().
template <class Sender, class Signal>
void TAppForm::Bind(Sender* sender, Signal signal, void (TAppForm::*handler)()) {
  connect(sender, signal, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
}

// Qt does not support exceptions that leave a slot, so handlers that can fail run through here,
// with RunHandler() between them and the event loop.
void TAppForm::Guarded(const std::function<void()>& handler) { RunHandler(FDialogs, this, handler); }

// Builds the window in an order that later steps rely on: names and data folder, then the loader
// and its timers, the controls, the menus that attach to those controls, the settings, and then
// the saved layout, which needs both the settings and the controls.
void TAppForm::FormCreate() {
  InitWindowResources();
  Guarded([this] {
    const TProgramIdentity identity = ReadProgramIdentity();
    FCompanyName = identity.CompanyName;
    FProductName = identity.ProductName;
    FAppVersion = QStringLiteral("%1.%2").arg(identity.MajorVersion).arg(identity.MinorVersion);
  });
  FAppCaption = FCompanyName + QStringLiteral(" - ") + FProductName;
  setWindowTitle(FAppCaption);
  setWindowIcon(AppIcon("mail-open"));
  setAcceptDrops(true);

  // A folder given in the options wins; otherwise one is chosen from the company and product names
  // read above. File names are appended to it directly, so it must end in a slash: "/data" becomes
  // "/data/" and then "/data/settings.ini".
  if (FDataFolder.isEmpty()) {
    FDataFolder = QString::fromStdString(
        core::ChooseDataFolder(FCompanyName.toStdString(), FProductName.toStdString()).string());
  }
  // Without a writable program folder and a home, ChooseDataFolder makes a private folder for this
  // run; the shared temporary folder is never used, as another user could plant files there.
  if (!FDataFolder.endsWith(u'/')) FDataFolder += u'/';

  FLoader = std::make_unique<TListLoader>();
  connect(FLoader.get(), &TListLoader::MessagesFound, this,
          [this](const TMessageRefs& messages) { Guarded([this, &messages] { MessagesFound(messages); }); });
  connect(FLoader.get(), &TListLoader::Progress, this, [this](const QString& text) { ScanProgress(text); });
  connect(FLoader.get(), &TListLoader::ArchiveFailed, this, [this](const QString& text) { FArchiveFailures << text; });
  // A single-shot timer with interval zero fires when control is back in the event loop, so
  // AppendPendingRows() runs between other events instead of inside the loader's signal. Starting
  // it again before it fires still gives one call.
  FAppendTimer = new QTimer(this);
  FAppendTimer->setSingleShot(true);
  FAppendTimer->setInterval(0);
  connect(FAppendTimer, &QTimer::timeout, this, [this] { Guarded([this] { AppendPendingRows(); }); });
  FFieldsTimer = new QTimer(this);
  FFieldsTimer->setSingleShot(true);
  FFieldsTimer->setInterval(0);
  connect(FFieldsTimer, &QTimer::timeout, this, [this] { Guarded([this] { ShowPendingFields(); }); });
  connect(FLoader.get(), &TListLoader::ScanFinished, this,
          [this](bool cancelled) { Guarded([this, cancelled] { ScanFinished(cancelled); }); });
  connect(FLoader.get(), &TListLoader::FieldsRead, this,
          [this](const QList<TRowFields>& rows) { Guarded([this, rows] { FieldsRead(rows); }); });
  // Rows that fill in while the list is sorted are put in place a few times a second, not one by one.
  FSortTimer = new QTimer(this);
  FSortTimer->setSingleShot(true);
  FSortTimer->setInterval(300);
  connect(FSortTimer, &QTimer::timeout, this, [this] { SortList(); });

  // The controls come first: CreatePopupMenus() adds actions to ListView1 and connects to the text
  // views and the attachment list, which do not exist before this call.
  CreateControls();
  CreateMenus();
  CreatePopupMenus();
  CreateShortcuts();
  CreatePrintActions();
  resize(724, 470);

  // The settings store and the language; an error here shows the error box and the window starts
  // without them.
  Guarded([this] {
    // If opening the settings throws, FSettings stays null and the language is not loaded. The
    // functions below therefore test it before use: they fall back to defaults, skip the save or,
    // in SetLanguageFile(), raise an error.
    FSettings = std::make_unique<core::TSettingsStore>((FDataFolder + QStringLiteral("settings.ini")).toStdString());
    lang::LoadLanguageAtStartup(mail::FromUtf8(core::LanguageFile(*FSettings)));
  });
  RestoreWindowSettings();

  // Puts off the command line's files for 100 ms, so that they are added from the running event
  // loop and not while the window is still being built. TimerParamTimer() stops the timer at its
  // first tick.
  TimerParam = new QTimer(this);
  TimerParam->setObjectName(QStringLiteral("TimerParam"));
  TimerParam->setInterval(100);
  Bind(TimerParam, &QTimer::timeout, &TAppForm::TimerParamTimer);
  TimerParam->start();

  TimerChecker = new QTimer(this);
  TimerChecker->setObjectName(QStringLiteral("TimerChecker"));
  TimerChecker->setInterval(1000);
  Bind(TimerChecker, &QTimer::timeout, &TAppForm::TimerCheckerTimer);
  // TimerCheckerTimer() calls FStartUpdateCheck without a test, so the timer must not be started
  // when the callback is empty. The timer object is made either way.
  if (FStartUpdateCheck) TimerChecker->start();
}

// Builds the central area from top to bottom (buttons, search row, splitter with list and message
// pane), then the status bar. The widgets are owned by their Qt parents; the members just point at
// them.
void TAppForm::CreateControls() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->setSpacing(4);

  auto* toolBar = new QHBoxLayout;
  toolBar->setSpacing(4);
  Button1 = ToolButton(central, "Button1", QStringLiteral("Add &Files"), "add", 100);
  Button2 = ToolButton(central, "Button2", QStringLiteral("Add F&older"), "folder_add", 100);
  Button3 = ToolButton(central, "Button3", QStringLiteral("&Export Selected"), "arrow128", 120);
  Button4 = ToolButton(central, "Button4", QStringLiteral("Export &All"), "arrow128", 120);
  // The arrow stands on the right of the caption.
  Button3->setLayoutDirection(Qt::RightToLeft);
  Button4->setLayoutDirection(Qt::RightToLeft);
  for (auto* button : {Button1, Button2, Button3, Button4}) toolBar->addWidget(button);
  toolBar->addStretch(1);
  layout->addLayout(toolBar);
  Bind(Button1, &QPushButton::clicked, &TAppForm::Button1Click);
  Bind(Button2, &QPushButton::clicked, &TAppForm::Button2Click);
  Bind(Button3, &QPushButton::clicked, &TAppForm::Button3Click);
  Bind(Button4, &QPushButton::clicked, &TAppForm::Button4Click);

  SearchBox1 = new QLineEdit(central);
  SearchBox1->setObjectName(QStringLiteral("searchBox"));
  SearchBox1->setPlaceholderText(QStringLiteral("Search"));
  QAction* searchButton = SearchBox1->addAction(AppIcon("search"), QLineEdit::TrailingPosition);
  searchButton->setObjectName(QStringLiteral("searchButton"));
  MatchCase = new QCheckBox(QStringLiteral("&Match case"), central);
  MatchCase->setObjectName(QStringLiteral("matchCase"));
  MatchCase->setFocusPolicy(Qt::ClickFocus);
  auto* searchRow = new QHBoxLayout;
  searchRow->setSpacing(6);
  searchRow->addWidget(SearchBox1, 1);
  searchRow->addWidget(MatchCase);
  layout->addLayout(searchRow);
  Bind(SearchBox1, &QLineEdit::returnPressed, &TAppForm::SearchBox1InvokeSearch);
  Bind(searchButton, &QAction::triggered, &TAppForm::SearchBox1InvokeSearch);
  connect(SearchBox1, &QLineEdit::textChanged, this,
          [this](const QString& text) { Guarded([this, text] { SearchBox1Change(text); }); });

  Splitter1 = new QSplitter(Qt::Horizontal, central);
  Splitter1->setObjectName(QStringLiteral("splitter"));
  Splitter1->setOpaqueResize(true);
  // Dragging the handle cannot shrink either side to nothing, so the list and the message pane
  // both stay in view.
  Splitter1->setChildrenCollapsible(false);
  Splitter1->installEventFilter(this);

  ListView1 = new QTableWidget(0, 5, Splitter1);
  ListView1->setObjectName(QStringLiteral("fileList"));
  ListView1->setHorizontalHeaderLabels({QStringLiteral("File"), QStringLiteral("Subject"), QStringLiteral("From"),
                                        QStringLiteral("Date"), QStringLiteral("Size")});
  // Tab leaves the list instead of walking its cells.
  ListView1->setTabKeyNavigation(false);
  ListView1->installEventFilter(this);
  ListView1->setShowGrid(true);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setWordWrap(false);
  // A path keeps its file name, a subject or a sender its beginning.
  ListView1->setItemDelegate(new TFileListDelegate(
      {Qt::ElideLeft, Qt::ElideRight, Qt::ElideRight, Qt::ElideRight, Qt::ElideRight}, ListView1));
  ListView1->setIconSize(QSize(16, 16));
  ListView1->verticalHeader()->hide();
  ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 6);
  // Replacing the header discards the one the table came with, so the pointer below is taken after
  // this line, and the widths, the sort indicator and the connection all go through the new one.
  ListView1->setHorizontalHeader(new TFileListHeader(ListView1));
  QHeaderView* header = ListView1->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(false);
  // At the first start the list has half of a 1366-pixel window: File, Subject, From and the whole
  // Date fit in it; Size is a scroll away.
  header->resizeSection(kFileColumn, 160);
  header->resizeSection(kSubjectColumn, 200);
  header->resizeSection(kFromColumn, 140);
  header->resizeSection(kDateColumn, DateColumnWidth(*ListView1));
  header->resizeSection(kSizeColumn, 80);
  header->setHighlightSections(false);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  // Section -1 marks no column as sorted. It is set before sortIndicatorChanged is connected, so
  // this set-up does not call the sort handler.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
    Guarded([this, column, order] { SortIndicatorChanged(column, order); });
  });
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  ListView1->setAcceptDrops(false);
  connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            FileListSelectionChanged(selected, deselected);
          });

  // The message pane: the trail of attached messages and the header pane above the views.
  QWidget* messagePane = CreateMessagePane(Splitter1);
  ViewTabs = new QTabWidget(messagePane);
  ViewTabs->setObjectName(QStringLiteral("viewTabs"));
  // The cast is unchecked: CreateMessagePane() has to give a widget whose layout is a QVBoxLayout.
  // The stretch of 1 gives the tabs the height that the panes above them leave.
  static_cast<QVBoxLayout*>(messagePane->layout())->addWidget(ViewTabs, 1);
  HtmlTabs = new QTabWidget(ViewTabs);
  HtmlTabs->setObjectName(QStringLiteral("htmlTabs"));
  HtmlTabs->setTabPosition(QTabWidget::South);
  HtmlTabs->setDocumentMode(true);

  // The preview with the remote-content bar above it.
  HtmlTabs->addTab(CreatePreviewPage(HtmlTabs), QStringLiteral("Preview"));

  SynEdit1 = new QsciScintilla(HtmlTabs);
  SynEdit1->setObjectName(QStringLiteral("sourceEditor"));
  SynEdit1->setUtf8(true);
  SynEdit1->setEolMode(QsciScintilla::EolWindows);
  auto* lexer = new QsciLexerHTML(SynEdit1);
  lexer->setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The lexer keeps a font for each style, and its HTML styles do not all start from the default
  // font, so the fixed font is set on each of the styles 0 to 127 as well.
  for (int style = 0; style <= 127; ++style) lexer->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), style);
  SynEdit1->setLexer(lexer);
  SynEdit1->setMarginType(0, QsciScintilla::NumberMargin);
  // The margin is measured from this text, so line numbers up to 99999 fit.
  SynEdit1->setMarginWidth(0, QStringLiteral("00000"));
  SynEdit1->setMarginLineNumbers(0, true);
  SynEdit1->setEdgeMode(QsciScintilla::EdgeNone);
  SynEdit1->setTabIndents(false);
  SynEdit1->setIndentationsUseTabs(true);
  SynEdit1->setWrapMode(QsciScintilla::WrapNone);
  SynEdit1->setWrapVisualFlags(QsciScintilla::WrapFlagNone);
  SynEdit1->setAcceptDrops(false);
  HtmlTabs->addTab(SynEdit1, QStringLiteral("Source"));
  ViewTabs->addTab(HtmlTabs, QStringLiteral("HTML"));

  TextView = TextPage(ViewTabs, "textView");
  // Message text reads as a mail reader shows it: long lines wrap at the edge.
  TextView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  TextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  OriginalView = TextPage(ViewTabs, "originalView");
  ViewTabs->addTab(TextView, QStringLiteral("Text"));
  ViewTabs->addTab(OriginalView, QStringLiteral("Original"));

  PartsList = new QListWidget(ViewTabs);
  PartsList->setObjectName(QStringLiteral("partsList"));
  ViewTabs->addTab(PartsList, QStringLiteral("Parts"));

  AttachmentsList = new QTreeWidget(ViewTabs);
  AttachmentsList->setObjectName(QStringLiteral("attachmentsList"));
  AttachmentsList->setColumnCount(1);
  AttachmentsList->setHeaderLabels({QStringLiteral("Filename")});
  AttachmentsList->setRootIsDecorated(false);
  AttachmentsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  AttachmentsList->setContextMenuPolicy(Qt::CustomContextMenu);
  AttachmentsList->setAcceptDrops(false);
  ViewTabs->addTab(AttachmentsList, QStringLiteral("Attachments"));
  connect(AttachmentsList, &QTreeWidget::itemDoubleClicked, this,
          [this] { Guarded([this] { AttachmentsListDoubleClicked(); }); });

  // Both already belong to the splitter as its children; adding them again fixes their order.
  // Index 0 must be the list and index 1 the message pane, as the splitter handler below and
  // FormResize() count on it.
  Splitter1->addWidget(ListView1);
  Splitter1->addWidget(messagePane);
  layout->addWidget(Splitter1, 1);
  setCentralWidget(central);
  // Emitted when the handle is moved, not by setSizes(), so FormResize() does not feed its
  // rounding back into the ratio. With 300 and 500 pixels the ratio becomes 300 / 800 = 0.375; a
  // total of 0 has no ratio and is skipped.
  connect(Splitter1, &QSplitter::splitterMoved, this, [this] {
    const QList<int> sizes = Splitter1->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (total > 0) FSplitRatio = double(sizes.value(0)) / total;
  });

  // Tab goes from the search box to the list, the view tabs and the view shown, then the buttons.
  setTabOrder(SearchBox1, ListView1);
  // Each call puts the second widget right after the first, so the pairs have to run from front to
  // back; another order would break the chain.
  setTabOrder(ListView1, ViewTabs);
  setTabOrder(ViewTabs, HtmlTabs);
  setTabOrder(HtmlTabs, WebBrowser1);
  setTabOrder(WebBrowser1, SynEdit1);
  setTabOrder(SynEdit1, TextView);
  setTabOrder(TextView, OriginalView);
  setTabOrder(OriginalView, PartsList);
  setTabOrder(PartsList, AttachmentsList);
  setTabOrder(AttachmentsList, Button1);
  setTabOrder(Button1, Button2);
  setTabOrder(Button2, Button3);
  setTabOrder(Button3, Button4);

  StatusPanel = new QLabel(this);
  StatusPanel->setObjectName(QStringLiteral("statusPanel"));
  statusBar()->setObjectName(QStringLiteral("statusBar"));
  statusBar()->addWidget(StatusPanel, 1);
  OpenExportFolder = new QPushButton(QStringLiteral("Open Folder"), this);
  OpenExportFolder->setObjectName(QStringLiteral("openExportFolder"));
  OpenExportFolder->setFlat(true);
  OpenExportFolder->hide();
  statusBar()->addWidget(OpenExportFolder);
  // FExportFolder is read at the click, so the button opens the folder of the latest export. When
  // the desktop has no program for it, ReportNoHandler() says so in the status bar, which also
  // hides this button.
  connect(OpenExportFolder, &QPushButton::clicked, this, [this] {
    Guarded([this] { ReportNoHandler(FShell.OpenUrl(QUrl::fromLocalFile(FExportFolder)), QStringLiteral("open folders")); });
  });
  CancelScan = new QPushButton(QStringLiteral("Cancel"), this);
  CancelScan->setObjectName(QStringLiteral("cancelScan"));
  CancelScan->hide();
  statusBar()->addPermanentWidget(CancelScan);
  Bind(CancelScan, &QPushButton::clicked, &TAppForm::CancelScanClick);
  MessageCount = new QLabel(this);
  MessageCount->setObjectName(QStringLiteral("messageCount"));
  statusBar()->addPermanentWidget(MessageCount);
  UpdateMessageCount();
}

// A scan counts as running for longer than the loader works: rows it has found may still wait in
// FPendingRows, and FScanEnded keeps the answer true even when that list is empty.
bool TAppForm::Scanning() const { return FLoader->Scanning() || !FPendingRows.empty() || FScanEnded; }

void TAppForm::CreateShortcuts() {
  // F10 opens the first menu, as on the other desktops' programs.
  auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(menuKey, &QShortcut::activated, this, [this] {
    if (!menuBar()->actions().isEmpty()) menuBar()->setActiveAction(menuBar()->actions().constFirst());
  });
  auto* find = new QShortcut(QKeySequence::Find, this);
  find->setObjectName(QStringLiteral("findShortcut"));
  connect(find, &QShortcut::activated, this, [this] {
    // Focus alone would leave the old text in place; with it selected, the next key typed replaces
    // it.
    SearchBox1->setFocus(Qt::ShortcutFocusReason);
    SearchBox1->selectAll();
  });
  auto* next = new QShortcut(QKeySequence(Qt::Key_F3), this);
  connect(next, &QShortcut::activated, this, [this] { Guarded([this] { FindNext(1); }); });
  auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
  connect(previous, &QShortcut::activated, this, [this] { Guarded([this] { FindNext(-1); }); });
}

// The menu owns the action; the caller gets it back to bind a handler or set a shortcut. When
// `icon` is null the entry shows text only.
QAction* TAppForm::AddAction(QMenu* menu, const QString& objectName, const QString& caption, const char* icon) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(objectName);
  if (icon != nullptr) action->setIcon(AppIcon(icon));
  return action;
}

void TAppForm::CreateMenus() {
  QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
  fileMenu->setObjectName(QStringLiteral("File1"));
  Bind(AddAction(fileMenu, QStringLiteral("Clear1"), QStringLiteral("&Clear")), &QAction::triggered, &TAppForm::Clear1Click);
  fileMenu->addSeparator();
  QAction* addFiles = AddAction(fileMenu, QStringLiteral("AddFiles1"), QStringLiteral("Add &Files..."), "add");
  addFiles->setShortcut(QKeySequence::Open);
  Bind(addFiles, &QAction::triggered, &TAppForm::AddFiles1Click);
  QAction* addFolder = AddAction(fileMenu, QStringLiteral("AddFolder1"), QStringLiteral("Add F&older..."), "folder_add");
  addFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  Bind(addFolder, &QAction::triggered, &TAppForm::AddFolder1Click);
  fileMenu->addSeparator();
  QAction* exit = AddAction(fileMenu, QStringLiteral("Exit1"), QStringLiteral("E&xit"), "exit");
  exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  Bind(exit, &QAction::triggered, &TAppForm::Exit1Click);

  QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
  helpMenu->setObjectName(QStringLiteral("Help1"));
  QAction* onlineHelp = AddAction(helpMenu, QStringLiteral("Help2"), QStringLiteral("Online &Help"), "help");
  onlineHelp->setShortcut(QKeySequence(Qt::Key_F1));
  Bind(onlineHelp, &QAction::triggered, &TAppForm::Help2Click);
  helpMenu->addSeparator();
  UpdateNotifications1 = AddAction(helpMenu, QStringLiteral("UpdateNotifications1"), QStringLiteral("&Update Notifications"));
  UpdateNotifications1->setCheckable(true);
  UpdateNotifications1->setChecked(true);
  // Disabled until the update check has finished, when TimerCheckerTimer() enables it and removes
  // the check mark if the results say that the setting is off.
  UpdateNotifications1->setEnabled(false);
  Bind(UpdateNotifications1, &QAction::triggered, &TAppForm::UpdateNotifications1Click);
  helpMenu->addSeparator();
  QAction* language = AddAction(helpMenu, QStringLiteral("Language1"), QStringLiteral("&Language..."), "flag");
  language->setVisible(false);
  language->setEnabled(bool(FShowLanguageChooser));
  Bind(language, &QAction::triggered, &TAppForm::Language1Click);
  QAction* feedback = AddAction(helpMenu, QStringLiteral("SendFeedback1"), QStringLiteral("Send &Feedback..."), "feedback");
  feedback->setEnabled(bool(FShowFeedback));
  Bind(feedback, &QAction::triggered, &TAppForm::SendFeedback1Click);
  QAction* about = AddAction(helpMenu, QStringLiteral("About1"), QStringLiteral("&About..."), "about");
  about->setEnabled(bool(FShowAbout));
  Bind(about, &QAction::triggered, &TAppForm::About1Click);
}

// The entries of each popup are bound once here, and the menus live as long as the window. The
// export menus open below Button3 and Button4; the others open at the mouse, from the context-menu
// signals of their views.
void TAppForm::CreatePopupMenus() {
  PopupMenuExportSelected = new QMenu(this);
  PopupMenuExportSelected->setObjectName(QStringLiteral("PopupMenuExportSelected"));
  Bind(AddAction(PopupMenuExportSelected, QStringLiteral("SaveHTML1"), QStringLiteral("Save &HTML...")), &QAction::triggered,
       &TAppForm::SaveHTML1Click);
  Bind(AddAction(PopupMenuExportSelected, QStringLiteral("SaveText1"), QStringLiteral("Save &Text...")), &QAction::triggered,
       &TAppForm::SaveText1Click);
  Bind(AddAction(PopupMenuExportSelected, QStringLiteral("SaveOriginalAsText1"), QStringLiteral("Save &Original As Text...")),
       &QAction::triggered, &TAppForm::SaveOriginalAsText1Click);
  Bind(AddAction(PopupMenuExportSelected, QStringLiteral("SaveAsEml1"), QStringLiteral("Save as .e&ml...")),
       &QAction::triggered, &TAppForm::SaveAsEml1Click);
  Bind(AddAction(PopupMenuExportSelected, QStringLiteral("SaveAttachments1"), QStringLiteral("Save &Attachments...")),
       &QAction::triggered, &TAppForm::SaveAttachments1Click);

  PopupMenuExportAll = new QMenu(this);
  PopupMenuExportAll->setObjectName(QStringLiteral("PopupMenuExportAll"));
  Bind(AddAction(PopupMenuExportAll, QStringLiteral("MenuItem1"), QStringLiteral("Save &HTML...")), &QAction::triggered,
       &TAppForm::MenuItem1Click);
  Bind(AddAction(PopupMenuExportAll, QStringLiteral("MenuItem2"), QStringLiteral("Save &Text...")), &QAction::triggered,
       &TAppForm::MenuItem2Click);
  Bind(AddAction(PopupMenuExportAll, QStringLiteral("MenuItem3"), QStringLiteral("Save &Original As Text...")),
       &QAction::triggered, &TAppForm::MenuItem3Click);
  Bind(AddAction(PopupMenuExportAll, QStringLiteral("MenuItem5"), QStringLiteral("Save as .e&ml...")),
       &QAction::triggered, &TAppForm::MenuItem5Click);
  Bind(AddAction(PopupMenuExportAll, QStringLiteral("MenuItem4"), QStringLiteral("Save &Attachments...")),
       &QAction::triggered, &TAppForm::MenuItem4Click);

  PopupMenuFileList = new QMenu(this);
  PopupMenuFileList->setObjectName(QStringLiteral("PopupMenuFileList"));
  Bind(AddAction(PopupMenuFileList, QStringLiteral("OpenwithDefaultApplication1"), QStringLiteral("Open with &Default Application")),
       &QAction::triggered, &TAppForm::OpenwithDefaultApplication1Click);
  Bind(AddAction(PopupMenuFileList, QStringLiteral("OpenwithNotepad1"), QStringLiteral("Open in &Text Editor")),
       &QAction::triggered, &TAppForm::OpenwithNotepad1Click);
  Bind(AddAction(PopupMenuFileList, QStringLiteral("ShowinExplorer1"), QStringLiteral("Show in File &Manager")),
       &QAction::triggered, &TAppForm::ShowinExplorer1Click);
  PopupMenuFileList->addSeparator();
  QAction* selectAllRows = AddAction(PopupMenuFileList, QStringLiteral("SelectAllRows1"), QStringLiteral("Select &All"));
  selectAllRows->setShortcut(QKeySequence::SelectAll);
  // With this context the shortcut works only while a widget that holds the action has the focus.
  // The action is therefore added to ListView1 as well as to the menu, and Ctrl+A in the search
  // box or a text view keeps its own meaning.
  selectAllRows->setShortcutContext(Qt::WidgetShortcut);
  ListView1->addAction(selectAllRows);
  connect(selectAllRows, &QAction::triggered, ListView1, &QTableWidget::selectAll);
  QAction* deleteSelected = AddAction(PopupMenuFileList, QStringLiteral("DeleteSelected1"), QStringLiteral("De&lete Selected"));
  deleteSelected->setShortcut(QKeySequence::Delete);
  // Delete in the search box deletes text; only in the list does it remove rows.
  deleteSelected->setShortcutContext(Qt::WidgetShortcut);
  ListView1->addAction(deleteSelected);
  Bind(deleteSelected, &QAction::triggered, &TAppForm::DeleteSelected1Click);
  Bind(AddAction(PopupMenuFileList, QStringLiteral("DeleteAll1"), QStringLiteral("D&elete All")), &QAction::triggered,
       &TAppForm::DeleteAll1Click);
  // For a scroll area the signal's position is relative to the viewport, not to the widget with
  // its header, so the viewport has to do the mapping; mapping through ListView1 would open the
  // menu too high.
  connect(ListView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenuFileList->popup(ListView1->viewport()->mapToGlobal(at)); });

  PopupMenuText = new QMenu(this);
  PopupMenuText->setObjectName(QStringLiteral("PopupMenuText"));
  Bind(AddAction(PopupMenuText, QStringLiteral("Copy1"), QStringLiteral("Copy")), &QAction::triggered, &TAppForm::Copy1Click);
  Bind(AddAction(PopupMenuText, QStringLiteral("SelectAll1"), QStringLiteral("Select All")), &QAction::triggered,
       &TAppForm::SelectAll1Click);
  connect(TextView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenuText->popup(TextView->viewport()->mapToGlobal(at)); });

  PopupMenuOriginal = new QMenu(this);
  PopupMenuOriginal->setObjectName(QStringLiteral("PopupMenuOriginal"));
  Bind(AddAction(PopupMenuOriginal, QStringLiteral("Copy2"), QStringLiteral("Copy")), &QAction::triggered, &TAppForm::Copy2Click);
  Bind(AddAction(PopupMenuOriginal, QStringLiteral("SelectAll2"), QStringLiteral("Select All")), &QAction::triggered,
       &TAppForm::SelectAll2Click);
  connect(OriginalView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenuOriginal->popup(OriginalView->viewport()->mapToGlobal(at)); });

  PopupMenuAttachments = new QMenu(this);
  PopupMenuAttachments->setObjectName(QStringLiteral("PopupMenuAttachments"));
  Bind(AddAction(PopupMenuAttachments, QStringLiteral("Save1"), QStringLiteral("Save...")), &QAction::triggered,
       &TAppForm::Save1Click);
  Bind(AddAction(PopupMenuAttachments, QStringLiteral("SaveAll1"), QStringLiteral("Save All...")), &QAction::triggered,
       &TAppForm::SaveAll1Click);
  connect(AttachmentsList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenuAttachments->popup(AttachmentsList->viewport()->mapToGlobal(at)); });
}

// Watches two widgets without subclassing them. The splitter's resize is acted on and then passed
// on; Enter in the list is consumed when a row is selected, so the table does not handle it too.
// Other events go to the base class unchanged.
bool TAppForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Splitter1 && event->type() == QEvent::Resize) FormResize();
  if (watched == ListView1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter takes the keyboard to the selected message's view.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && SelectedRow() >= 0) {
      QWidget* view = ViewTabs->currentWidget();
      // On the HTML tab: the preview itself (not the page that holds it and its bar), or the source.
      if (view == HtmlTabs) view = HtmlTabs->currentWidget()->isAncestorOf(WebBrowser1) ? WebBrowser1 : HtmlTabs->currentWidget();
      view->setFocus(Qt::OtherFocusReason);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TAppForm::FormResize() {
  // The list keeps its share of the width (half at first); the splitter moves it from there.
  const int width = Splitter1->width() - Splitter1->handleWidth();
  if (width <= 0) return;
  // Adding 0.5 rounds to the nearest pixel: a width of 800 and a ratio of 0.375 give 300 for the
  // list and 500 for the message pane. The bounds keep a pixel for the side that would otherwise
  // vanish.
  const int list = qBound(1, int(width * FSplitRatio + 0.5), width - 1);
  Splitter1->setSizes({list, width - list});
}

// Each setting is restored on its own, and one that is absent or unreadable leaves the value set
// during construction. Without a settings store the lambda gives empty values, so a first start
// and a failed store take the same path.
void TAppForm::RestoreWindowSettings() {
  const auto value = [this](std::string_view key) {
    return FSettings ? QByteArray::fromStdString(FSettings->Value(kWindowSection, key)) : QByteArray();
  };
  const QByteArray geometry = QByteArray::fromBase64(value("Geometry"));
  if (geometry.isEmpty() || !restoreGeometry(geometry)) {
    // The window opens centred on its screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      // The centre of the free area, without panels, becomes the window's centre: with 1366 x 768
      // free and a window of 724 x 470 the top left corner lands at 321, 149.
      QRect frame(QPoint(), size());
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  bool ok = false;
  // Stored in thousandths: "375" gives 0.375. Text that is no number, and the ends 0 and 1000,
  // which would leave one side without width, are ignored.
  const int ratio = value("Splitter").toInt(&ok);
  if (ok && ratio > 0 && ratio < 1000) FSplitRatio = ratio / 1000.0;
  const QByteArray columns = QByteArray::fromBase64(value("Columns"));
  QHeaderView* header = ListView1->horizontalHeader();
  if (!columns.isEmpty() && header->restoreState(columns)) {
    // The header's saved state holds its sort indicator too, so the members are brought in line
    // with it. A section past the last column cannot be sorted by and becomes -1, which stands for
    // unsorted.
    FSortColumn = header->sortIndicatorSection() < ListView1->columnCount() ? header->sortIndicatorSection() : -1;
    FSortOrder = header->sortIndicatorOrder();
  }
  FormResize();
}

// Writes the three values that RestoreWindowSettings() reads. Geometry and header state are binary
// and go into the text file as Base64; the ratio is rounded to thousandths, so 0.375 is kept as
// "375".
void TAppForm::SaveWindowSettings() {
  if (!FSettings) return;
  FSettings->SetValue(kWindowSection, "Geometry", saveGeometry().toBase64().toStdString());
  FSettings->SetValue(kWindowSection, "Splitter", std::to_string(int(FSplitRatio * 1000 + 0.5)));
  FSettings->SetValue(kWindowSection, "Columns", ListView1->horizontalHeader()->saveState().toBase64().toStdString());
  FSettings->Save();
}

void TAppForm::closeEvent(QCloseEvent* event) {
  // Guarded on its own, so that a failed save does not keep the base class from closing the
  // window.
  Guarded([this] { SaveWindowSettings(); });
  QMainWindow::closeEvent(event);
}

void TAppForm::dragEnterEvent(QDragEnterEvent* event) {
  // A drag that is not accepted here brings no dropEvent(), so that handler can expect a list of
  // URLs.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TAppForm::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  event->acceptProposedAction();
  Guarded([this, urls] {
    QList<QPair<bool, QString>> entries;
    for (const QUrl& url : urls) {
      // Web addresses and other remote URLs have no path on this machine and are left out; if
      // nothing is left, QueueAdds() gets an empty list.
      if (!url.isLocalFile()) continue;
      const QString name = url.toLocalFile();
      entries.append({QFileInfo(name).isDir(), name});
    }
    QueueAdds(entries);
  });
}

void TAppForm::TimerParamTimer() {
  // The timer repeats by default; stopping it first makes this run once, even if what follows runs
  // an event loop or fails.
  TimerParam->stop();
  QList<QPair<bool, QString>> entries;
  for (const QString& argument : FArguments) {
    const QFileInfo info(argument);
    if (info.isDir() || info.exists()) entries.append({info.isDir(), argument});
  }
  // The first file the command line adds is shown, so "ostrel one.eml" opens showing it.
  FSelectFirstAdded = !entries.isEmpty();
  QueueAdds(entries);
}

// close() comes first because its closeEvent() saves the window settings; quit() then ends the
// program even when another window is still open.
void TAppForm::Exit1Click() {
  close();
  QCoreApplication::quit();
}

void TAppForm::Help2Click() {
  // The product name becomes one segment of the path: "Mail Viewer" gives "mail-viewer".
  QString product = FProductName.toLower();
  product.replace(u' ', u'-');
  // The host is taken from the settings; without a store the built-in one is used. Its length is
  // passed along, so the text need not end in a null character.
  const QString host = FSettings ? QString::fromStdString(core::WebServiceHost(*FSettings))
                                 : QString::fromLatin1(core::kDefaultWebServiceHost.data(),
                                                       qsizetype(core::kDefaultWebServiceHost.size()));
  ReportNoHandler(FShell.OpenUrl(QUrl(QStringLiteral("https://%1/help/%2/").arg(host, product))),
                  QStringLiteral("open web pages"));
}

// The first tick starts the update check; a later tick that finds it finished stops the timer for
// the rest of the run, enables "Update Notifications" and, when a newer version is announced,
// creates the update notice, which shows itself.
void TAppForm::TimerCheckerTimer() {
  service::TCheckResults& results = service::CheckResults();
  if (!results.CheckStarted) {
    // Set before the check starts, so that a later tick cannot start a second one, even when
    // starting it throws.
    results.CheckStarted = true;
    FChecker = FStartUpdateCheck(*this);
    return;
  }
  // With the acquire load, what the check wrote before a release store of this flag can be read
  // below. Until the flag is set the timer just ticks on, once a second.
  if (!results.CheckFinished.load(std::memory_order_acquire)) return;
  TimerChecker->stop();
  UpdateNotifications1->setEnabled(true);
  // setChecked() does not emit triggered, so UpdateNotifications1Click() does not run and the
  // setting is not written back.
  if (results.ShowUpdateSetting == 0) UpdateNotifications1->setChecked(false);
  if (results.NewVersionAvailable) {
    const std::u16string host = FSettings ? service::ServiceHost(*FSettings)
                                          : mail::FromUtf8(core::kDefaultWebServiceHost);
    new service::TNewVer({FProductName.toStdU16String(), results.ServerVersion, results.DownloadUrl,
                          service::HomePageAddress(host)},
                         this);
  }
}

// The entry toggles its own check mark; the setting takes effect from the next start.
void TAppForm::UpdateNotifications1Click() { service::WriteShowUpdate(UpdateNotifications1->isChecked()); }

void TAppForm::Language1Click() {
  if (FShowLanguageChooser) FShowLanguageChooser(*this);
}

void TAppForm::SendFeedback1Click() {
  if (FShowFeedback) FShowFeedback(*this);
}

void TAppForm::About1Click() {
  if (FShowAbout) FShowAbout(*this);
}

// Without a settings store the choice cannot be kept, and a restart would come back in the old
// language: that is an error for the chooser to show, not a silent success.
void TAppForm::SetLanguageFile(const QString& fileName) {
  if (!FSettings)
    throw std::runtime_error("Cannot keep the language: \"" + (FDataFolder + QStringLiteral("settings.ini")).toStdString() +
                             "\" could not be opened.");
  core::SetLanguageFile(*FSettings, fileName.toStdString());
}

// The click only opens the menu; the export starts from the entry chosen in it.
void TAppForm::Button3Click() { PopupMenuBelowButton(Button3, PopupMenuExportSelected); }
void TAppForm::Button4Click() { PopupMenuBelowButton(Button4, PopupMenuExportAll); }

// Hides the folder button along with every new text, as the button belongs to the export message
// alone. ReportExport() therefore has to show it after calling this.
void TAppForm::SetStatusText(const QString& text) {
  StatusPanel->setText(text);
  OpenExportFolder->hide();
}

// A count of 1 has a text of its own; 0 or 3 give "0 files" or "3 files". The folder is filled in
// last, so a percent sign in its name is not taken for a placeholder.
void TAppForm::ReportExport(int fileCount, const QString& folder) {
  SetStatusText(fileCount == 1 ? QStringLiteral("Exported 1 file to %1").arg(folder)
                               : QStringLiteral("Exported %1 files to %2").arg(fileCount).arg(folder));
  FExportFolder = folder;
  OpenExportFolder->show();
}

// Completes the sentence with `what`: "open web pages" gives "No program is installed to open web
// pages." When the desktop handled the request, the status text stays as it is.
void TAppForm::ReportNoHandler(bool handled, const QString& what) {
  if (!handled) SetStatusText(QStringLiteral("No program is installed to %1.").arg(what));
}

}  // namespace ostrel::app
