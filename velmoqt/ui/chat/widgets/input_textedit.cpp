/*
 * Turns typing, pasting and dropping into a document of text, images and custom objects, whose
 * formats carry the data that a sender later reads. Paste keys go through _onInputTextEditPaste,
 * which handles a few clipboard forms itself and leaves the rest to paste() and so to
 * insertFromMimeData, where the formats are tried in a fixed order. The Insert methods write
 * objects at the cursor and store paths, ids and payloads in format properties. GIF animation
 * works by replacing the image resource of a URL frame by frame. The key filter turns send
 * shortcuts into signals; it sends nothing itself.
 */
#include "input_textedit.h"

#include "client_utils/untrusted_json.h"
#include "ui/shared/application_helpers.h"
#include "ui/shared/popup_menu.h"
#include "text_objects.h"

#include "client_utils/file_helpers.h"
#include "client_utils/file_text_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "client_utils/gui/widget_helpers.h"
#include "client_utils/gui/clipboard_helpers.h"
#include "client_utils/gui/file_dialogs.h"
#include "client_utils/gui/html_helpers.h"
#include "client_utils/gui/image_reader.h"
#include "client_utils/gui/link_helpers.h"
#include "client_utils/gui/rich_text_render.h"
#include "core/log_message.h"
#include "data/msg_info.h"
#include "model/app_model.h"
#include "model/login_info.h"
#include "platform/app_info.h"
#include "platform/log_stream_qt.h"

#include "custom_message_box.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QMovie>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

using namespace ClientUtils;

namespace {

constexpr int kAtObject = kAtTextObject;
// 20 * 1024 * 1024 bytes, held against the estimated decoded size, not the length of the Base64
// text.
constexpr qint64 kMaxDataImageBytes = 20971520;
const QString kLinkMarker = QStringLiteral("#link#");
const QString kRemoteDesktopMime = QStringLiteral("application/remote-desktop");

// The hook is a function-local static, built on first use and shared by all edits in the process.
// Returning a reference lets the static setter replace it; while none is set the function is empty
// and callers must test it before calling.
std::function<void(const QString&)>& PictureViewer()
{
    static std::function<void(const QString&)> viewer;
    return viewer;
}

std::function<bool(QWidget*, const QString&)>& OpenConfirm()
{
    static std::function<bool(QWidget*, const QString&)> confirm;
    return confirm;
}

std::function<void(const QString&)>& FileOpener()
{
    static std::function<void(const QString&)> opener;
    return opener;
}

bool IsSysFaceName(const QString& name)
{
    return name.contains(QLatin1String(":/sysface"));
}

// Files a double click could run: opened only after the user agreed.
bool CanRun(const QFileInfo& info)
{
    static const QStringList kSuffixes = {QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("desktop"),
        QStringLiteral("run"), QStringLiteral("bin"), QStringLiteral("appimage"), QStringLiteral("py"),
        QStringLiteral("pl"), QStringLiteral("rb"), QStringLiteral("jar"), QStringLiteral("exe"),
        QStringLiteral("bat"), QStringLiteral("cmd"), QStringLiteral("msi"), QStringLiteral("deb"),
        QStringLiteral("rpm"), QStringLiteral("js"), QStringLiteral("vbs"), QStringLiteral("ps1")};
    // Either sign is enough: the execute permission or the suffix. The suffix is lower-cased and
    // is the part after the last dot, so "Setup.EXE" and "notes.txt.sh" both match without any
    // permission bit.
    return (info.isFile() && info.isExecutable()) || kSuffixes.contains(info.suffix().toLower());
}

// The local files of a "x-special/gnome-copied-files" list ("copy\nfile:///..."), which some file
// managers put on the clipboard without a URI list.
QList<QUrl> GnomeCopiedFiles(const QMimeData* source)
{
    QList<QUrl> urls;
    for (const QString& fmt : {QStringLiteral("x-special/gnome-copied-files"), QStringLiteral("x-special/mate-copied-files")}) {
        if (!source->hasFormat(fmt))
            continue;
        const QStringList lines = QString::fromUtf8(source->data(fmt)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (int i = 1; i < lines.size(); ++i) {
            const QUrl url(lines.at(i).trimmed());
            if (url.isLocalFile())
                urls.append(url);
        }
        break;
    }
    return urls;
}

} // namespace

CInputTextEdit::CInputTextEdit(QWidget* parent) : QTextEdit(parent)
{
    // Filtering its own events lets eventFilter see a key before keyPressEvent does, so a shortcut
    // consumed there leaves the text untouched.
    installEventFilter(this);
    RegisterTextObjects(this);
    QFont font = QApplication::font();
    font.setHintingPreference(ClientUtils::TextHinting());
    setFont(font);
    // Words stay whole; only a word longer than the line breaks.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The first layout pass leaves the bar at 4 pixels; the bottom is where typing happens.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == 4)
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    });
    // Once the input is emptied (sent or cleared) no animation has a picture left to drive.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (document()->isEmpty())
            _stopMovies();
    });
}

void CInputTextEdit::_stopMovies()
{
    if (m_faceMovies.isEmpty() && m_pictureMovies.isEmpty())
        return;
    // The keys are copied before the maps are cleared, since they are the only handles left to
    // stop the movies. The URL lists must go too: InsertSysFace and _startPictureMovie start no
    // movie for a URL still listed there, and a picture inserted again would stand still.
    const QList<QMovie*> movies = m_faceMovies.keys() + m_pictureMovies.keys();
    m_faceMovies.clear();
    m_pictureMovies.clear();
    m_faceUrls.clear();
    m_pictureUrls.clear();
    for (QMovie* movie : movies) {
        movie->stop();
        movie->deleteLater();
    }
}

int CInputTextEdit::RunningMovieCount() const
{
    int running = 0;
    for (QMovie* movie : m_faceMovies.keys() + m_pictureMovies.keys()) {
        running += movie->state() == QMovie::Running ? 1 : 0;
    }
    return running;
}

CInputTextEdit::~CInputTextEdit()
{
    // The movies are also children of this edit; deleting the face movies here takes them out of
    // the child list first, so they are not deleted twice. Picture movies are left to QObject's
    // child cleanup.
    qDeleteAll(m_faceMovies.keys());
}

void CInputTextEdit::SetPictureViewer(std::function<void(const QString&)> viewer)
{
    PictureViewer() = std::move(viewer);
}

void CInputTextEdit::SetFileOpener(std::function<void(const QString&)> opener)
{
    FileOpener() = std::move(opener);
}

void CInputTextEdit::SetOpenConfirm(std::function<bool(QWidget*, const QString&)> confirm)
{
    OpenConfirm() = std::move(confirm);
}

QString CInputTextEdit::ImageTempDir() const
{
    if (!m_imageTempDir.isEmpty())
        return m_imageTempDir;
    return AppModel::GetInstance()->GetImageTempDir();
}

void CInputTextEdit::CleanImageTempDir(const QString& dir)
{
    // An empty path would make QDir mean the current directory, whose files would then be deleted.
    if (dir.isEmpty())
        return;
    QDir folder(dir);
    // Only regular files directly in the folder go, hidden ones included; subfolders and symbolic
    // links stay.
    const auto files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& info : files)
        QFile::remove(info.absoluteFilePath());
}

// ---- inserts

void CInputTextEdit::InsertImage(const QString& path)
{
    const QFileInfo info(path);
    // A file of exactly the limit is still shown inline; a larger one is handed to the receiver of
    // the signal as a file and nothing is inserted here.
    if (info.size() > kMaxInlineImageBytes) {
        emit onInsertFileObject(info.absoluteFilePath(), true);
        return;
    }
    const QImage image = CImageReader(path);
    const QSize size = image.isNull() ? QSize(0, 0) : CalcPreviewSize(image.size());
    const QString name = QUrl::fromLocalFile(path).toString();
    const QImage scaled = image.isNull() ? QImage() : image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Only the scaled preview enters the document. The format's name stays the URL of the file,
    // from which the packer finds the original to send.
    document()->addResource(QTextDocument::ImageResource, QUrl(name), scaled);
    QTextImageFormat fmt;
    fmt.setWidth(size.width());
    fmt.setHeight(size.height());
    fmt.setName(name);
    fmt.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    textCursor().insertImage(fmt);
    setFocus();
}

void CInputTextEdit::InsertSysFace(const QString& faceFile)
{
    const QString path = QStringLiteral(":/sysface/%1").arg(faceFile);
    const QUrl url(path);
    document()->addResource(QTextDocument::ImageResource, url, QImage(path));
    QTextImageFormat fmt;
    fmt.setWidth(23);
    fmt.setHeight(23);
    fmt.setName(path);
    // Marks the image as an emoticon: the packer tests this property first and sends a face code
    // instead of treating the name as a file.
    fmt.setProperty(kRichTextProperty1, 1);
    fmt.setVerticalAlignment(QTextCharFormat::AlignBottom);
    textCursor().insertImage(fmt);
    // One movie serves all copies of a face, as they share the resource URL. Only GIFs are added
    // to m_faceUrls, so inserting a still face reaches the geometry update and the scroll below
    // each time.
    if (!m_faceUrls.contains(url)) {
        if (path.contains(QLatin1String("gif"))) {
            m_faceUrls.append(url);
            auto* movie = new QMovie(path, QByteArray(), this);
            movie->setCacheMode(QMovie::CacheNone);
            m_faceMovies.insert(movie, url);
            connect(movie, &QMovie::frameChanged, this, &CInputTextEdit::_onEmotionImageFrameChange);
            movie->start();
        }
        updateGeometry();
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
    setFocus();
}

void CInputTextEdit::_onEmotionImageFrameChange(int)
{
    auto* movie = qobject_cast<QMovie*>(sender());
    if (!movie)
        return;
    document()->addResource(QTextDocument::ImageResource, m_faceMovies.value(movie), movie->currentPixmap());
    _refreshLayout();
}

void CInputTextEdit::_refreshLayout()
{
    // The width does not change, but the setter makes QTextEdit lay the document out again, and
    // that brings a replaced image resource onto the screen.
    setLineWrapColumnOrWidth(lineWrapColumnOrWidth());
}

void CInputTextEdit::InsertAtObject(const QString& name, qint64 gid)
{
    if (!isEnabled())
        return;
    // A member is mentioned once per message.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat fmt = it.fragment().charFormat();
            // Members are compared by gid, so two people with the same name can both be mentioned.
            if (fmt.objectType() == kAtObject && fmt.property(kRichTextProperty2).toLongLong() == gid)
                return;
        }
    }
    QTextCharFormat fmt;
    fmt.setObjectType(kAtObject);
    fmt.setProperty(kRichTextProperty4, name);
    fmt.setProperty(kRichTextProperty2, gid);
    fmt.setProperty(kRichTextProperty1, QStringLiteral("%1 ").arg(name));
    fmt.setProperty(kRichTextProperty3, font());
    QTextCursor cursor = textCursor();
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), fmt);
    // The space carries an empty format, so what the user types next does not inherit the
    // mention's object type.
    cursor.insertText(QStringLiteral(" "), QTextCharFormat());
    setTextCursor(cursor);
    setFocus();
}

void CInputTextEdit::_insertFileFormat(const QString& path, qint64 size, bool withSize, bool isFolder)
{
    QTextCharFormat fmt;
    fmt.setObjectType(kFileTextObject);
    fmt.setProperty(kRichTextProperty1, path);
    if (withSize)
        fmt.setProperty(kRichTextProperty2, size);
    if (isFolder)
        fmt.setProperty(kRichTextProperty3, true);
    // The path is stored twice for two readers: the packer takes property 1, the double click
    // takes the anchor.
    fmt.setAnchorHref(path);
    textCursor().insertText(QString(QChar::ObjectReplacementCharacter), fmt);
    setFocus();
}

void CInputTextEdit::InsertFileObject(const QString& path)
{
    const QString cleaned = RemoveLineBreaksFromFileName(path);
    if (QFileInfo(cleaned).isFile())
        _insertFileFormat(cleaned, 0, false, false);
}

// Unlike the overload above, this one neither cleans the path nor checks that the file exists; the
// caller answers for both.
void CInputTextEdit::InsertFileObject(const QString& path, qint64 size)
{
    _insertFileFormat(path, size, true, false);
}

void CInputTextEdit::InsertFolderObject(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        _insertFileFormat(info.absoluteFilePath(), 0, false, true);
}

void CInputTextEdit::InsertRemoteDesktopObject(const QString& data)
{
    const LoginInfo login = AppModel::GetInstance()->GetLoginInfo();
    const QString name = login.chsName.isEmpty() ? login.account : login.chsName;
    QTextCharFormat fmt;
    fmt.setObjectType(kRemoteDesktopObject);
    // Property 4 carries the payload the packer sends; property 5 holds the sentence with the
    // user's name, or the account if the name is empty.
    fmt.setProperty(kRichTextProperty4, data);
    fmt.setProperty(kRichTextProperty5, tr("%1 Request remote help ").arg(name));
    textCursor().insertText(QString(QChar::ObjectReplacementCharacter), fmt);
    setFocus();
    viewport()->update();
}

void CInputTextEdit::InsertReplyObject(const CMsgInfo& msg)
{
    if (!isEnabled())
        return;
    RemoveReplyObject();
    // Measured after the old quote is removed, because its placeholder would count as text.
    const bool wasEmpty = toPlainText().isEmpty();
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::Start);
    QTextCharFormat fmt;
    fmt.setObjectType(kReplyTextObject);
    fmt.setProperty(kRichTextProperty1, msg.text);
    fmt.setProperty(kRichTextProperty2, QVariant::fromValue(msg));
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), fmt);
    cursor.movePosition(QTextCursor::Start);
    setFocus();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    if (wasEmpty) {
        // In an empty input the quote gets a line to itself and the cursor a fresh block below it.
        // The empty formats keep typed text from taking on the quote's object type.
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        setTextCursor(cursor);
    }
}

void CInputTextEdit::RemoveReplyObject()
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.charFormat().objectType() != kReplyTextObject)
                continue;
            QTextCursor cursor(document());
            cursor.setPosition(frag.position());
            cursor.setPosition(frag.position() + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            // The removal may invalidate the fragment iterator, so the walk ends with the first
            // quote found; InsertReplyObject keeps it to one at a time.
            return;
        }
    }
}

// ---- keys

bool CInputTextEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the key; falling through lets it reach keyPressEvent. The modifiers
    // are compared as a whole set, so Ctrl+Shift+Return is not a send shortcut.
    if (watched != this || event->type() != QEvent::KeyPress)
        return QTextEdit::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const auto mods = key->modifiers();
    const int code = key->key();
    const bool isReturn = code == Qt::Key_Return || code == Qt::Key_Enter;
    if (mods == Qt::ShiftModifier && code == Qt::Key_At)
        emit onEnterAtInTextEdit();
    if ((mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::KeypadModifier)) && isReturn) {
        emit onControlReturnDone();
        return true;
    }
    if (mods != Qt::NoModifier) {
        // Enter on the keypad carries KeypadModifier even when nothing is held, so it misses the
        // plain isReturn branch below and is matched here.
        if (mods == Qt::KeypadModifier && code == Qt::Key_Enter) {
            emit onReturnDone();
            return true;
        }
        if (mods == Qt::AltModifier && code == Qt::Key_S) {
            emit onUiAltSSendMsg();
            return true;
        }
        if (mods == Qt::ControlModifier && code == Qt::Key_C) {
            CopyHtmlToClipboard(textCursor());
            return true;
        }
    } else if (isReturn) {
        emit onReturnDone();
        return true;
    }
    if (code == Qt::Key_Backspace) {
        const QTextCursor cursor = textCursor();
        // With a selection, Backspace removes the selection rather than the one character before
        // the cursor. The signal goes out before the key reaches QTextEdit, while the object is
        // still in the document.
        if (cursor.position() > 0 && !cursor.hasSelection()) {
            QTextCursor before(document());
            before.setPosition(cursor.position());
            // The format of the character before a position is the one the cursor reports there.
            if (before.charFormat().objectType() == kRemoteDesktopObject)
                emit onCheckDeleteRdpMsg();
        }
    }
    return QTextEdit::eventFilter(watched, event);
}

void CInputTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        _onInputTextEditPaste();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut();
        return;
    }
    // Ctrl+C is taken by the filter already; this catches the other bindings of Copy, such as
    // Ctrl+Insert.
    if (event->matches(QKeySequence::Copy)) {
        CopyHtmlToClipboard(textCursor());
        return;
    }
    // The sent event passes through eventFilter, which takes it for Ctrl+Return, so Shift+Return
    // emits onControlReturnDone and inserts nothing here.
    if (event->modifiers() == Qt::ShiftModifier && event->key() == Qt::Key_Return) {
        QKeyEvent ctrlReturn(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
        QApplication::sendEvent(this, &ctrlReturn);
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void CInputTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    // 0xFF20 is the full-width @ that East Asian input methods may commit; the text is still
    // inserted afterwards.
    if (hasFocus() && (commit == QLatin1String("@") || commit == QString(QChar(0xFF20))))
        emit onEnterAtInTextEdit();
    QTextEdit::inputMethodEvent(event);
}

// ---- mouse and menus

int CInputTextEdit::_hitPosition(const QPoint& viewportPos) const
{
    const QPointF docPos(viewportPos.x() + horizontalScrollBar()->value(), viewportPos.y() + verticalScrollBar()->value());
    // With ExactHit the result is -1 when no character lies under the point, which callers treat
    // as empty space. A click at y 20 with the bar at 300 is looked up at y 320.
    return document()->documentLayout()->hitTest(docPos, Qt::ExactHit);
}

void CInputTextEdit::_openFileObject(const QString& path)
{
    const QFileInfo info(path);
    if (CanRun(info)) {
        const QString question = tr("\"%1\" can run programs on this computer. Open it anyway?").arg(info.fileName());
        bool agreed = false;
        if (OpenConfirm()) {
            agreed = OpenConfirm()(this, question);
        } else {
            // The box runs its own event loop, in which this edit can be destroyed. The pointer
            // turns null then, and the return below keeps the rest of the method from touching a
            // dead object.
            QPointer<CInputTextEdit> self(this);
            agreed = CCustomMessageBox::showQuestion(this, tr("Velmo tip"), question,
                         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
                == QMessageBox::Ok;
            if (!self)
                return;
        }
        if (!agreed)
            return;
    }
    if (FileOpener())
        FileOpener()(path);
    else
        OpenDesktopServicesUrl(QUrl::fromLocalFile(path));
}

void CInputTextEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The hit test works in document coordinates, so the scroll offsets are added for every use.
    const int pos = _hitPosition(event->pos());
    if (pos < 0) {
        QTextEdit::mouseDoubleClickEvent(event);
        return;
    }
    QTextCursor cursor(document());
    cursor.setPosition(pos);
    // A cursor reports the format of the character before its position, so it has to end at pos +
    // 1 to describe the character at pos.
    cursor.setPosition(pos + 1, QTextCursor::KeepAnchor);
    const QTextCharFormat fmt = cursor.charFormat();
    if (fmt.isImageFormat()) {
        const QString name = fmt.toImageFormat().name();
        if (IsSysFaceName(name))
            return;
        const QString path = name.startsWith(QLatin1String("file:")) ? QUrl(name).toLocalFile() : name;
        if (!QFileInfo::exists(path)) {
            ZLOG_ERROR << "the img filePath no exist";
            return;
        }
        // Recognised formats go to the viewer; with no viewer set the double click is swallowed.
        // An unrecognised suffix falls back to QTextEdit's own handling.
        if (QImageReader::supportedImageFormats().contains(QFileInfo(path).suffix().toLower().toLatin1())) {
            if (PictureViewer())
                PictureViewer()(path);
            return;
        }
        QTextEdit::mouseDoubleClickEvent(event);
        return;
    }
    if (fmt.objectType() == kFileTextObject) {
        const QString anchor = fmt.anchorHref();
        if (!anchor.isEmpty())
            _openFileObject(anchor);
    }
    QTextEdit::mouseDoubleClickEvent(event);
}

void CInputTextEdit::mouseMoveEvent(QMouseEvent* event)
{
    const int pos = _hitPosition(event->pos());
    bool arrow = false;
    if (pos >= 0) {
        QTextCursor cursor(document());
        cursor.setPosition(pos + 1);
        const QTextCharFormat fmt = cursor.charFormat();
        arrow = fmt.isImageFormat() || fmt.objectType() == kReplyTextObject || fmt.objectType() == kFileTextObject;
    }
    viewport()->setCursor(arrow ? Qt::ArrowCursor : Qt::IBeamCursor);
    QTextEdit::mouseMoveEvent(event);
}

void CInputTextEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // Other buttons are dropped. On X11 QTextEdit pastes the mouse selection when the middle
    // button is released, and that is thereby switched off.
    if (event->button() == Qt::LeftButton)
        QTextEdit::mouseReleaseEvent(event);
}

void CInputTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    const int pos = _hitPosition(event->pos());
    // Kept to undo the temporary selection of an image further down. A QTextCursor follows edits
    // of its document, so it is still valid after Cut or Paste from the menu.
    const QTextCursor previous = textCursor();
    QPointer<CInputTextEdit> self(this);
    auto* menu = new CMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto addCutCopyPaste = [this, menu] {
        connect(menu->addAction(tr("Cut")), &QAction::triggered, this, &QTextEdit::cut);
        connect(menu->addAction(tr("Copy")), &QAction::triggered, this, [this] { CopyHtmlToClipboard(textCursor()); });
        connect(menu->addAction(tr("Paste")), &QAction::triggered, this, &QTextEdit::paste);
    };
    bool full = false;
    if (pos >= 0 && previous.hasSelection()) {
        addCutCopyPaste();
        full = true;
    } else if (pos >= 0) {
        QTextCursor cursor(document());
        cursor.setPosition(pos);
        cursor.setPosition(pos + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat fmt = cursor.charFormat();
        if (fmt.isImageFormat()) {
            // The menu's Cut and Copy work on the edit's current cursor, so the image must be
            // selected before the menu opens.
            setTextCursor(cursor);
            m_contextImageName = fmt.toImageFormat().name();
            addCutCopyPaste();
            connect(menu->addAction(tr("Save as")), &QAction::triggered, this, &CInputTextEdit::_onSaveAsAction);
            full = true;
        }
    }
    if (!full)
        connect(menu->addAction(tr("Paste")), &QAction::triggered, this, &CInputTextEdit::_onInputTextEditPaste);
    menu->exec(event->globalPos());
    if (!self)
        return;
    QTextCursor restored = previous;
    restored.clearSelection();
    setTextCursor(restored);
}

void CInputTextEdit::_onSaveAsAction()
{
    const QUrl url(m_contextImageName);
    const QString source = url.isLocalFile() ? url.toLocalFile() : m_contextImageName;
    const QString suffix = QFileInfo(source).suffix();
    // The suffix of the source is kept: a name ending in jpg gives ".jpg" and the filter "*.jpg";
    // without a suffix both fall back to png.
    const QString ext = suffix.isEmpty() ? QStringLiteral(".png") : QLatin1Char('.') + suffix;
    const QString filter = suffix.isEmpty() ? QStringLiteral("*.png") : QStringLiteral("*.") + suffix;
    const QString suggested = tr("Velmo").arg(GetBrandImName(0)) + GetCurrentDateString() + GetCurrentTimeString() + ext;
    QPointer<CInputTextEdit> self(this);
    const QList<QUrl> chosen = ShowFileDialog(tr("Save as"), filter, suggested, 0);
    if (!self || chosen.isEmpty())
        return;
    const QString target = chosen.first().toLocalFile();
    const QFileInfo targetInfo(target);
    if (!targetInfo.dir().exists())
        return;
    const bool ok = SaveCopyOver(source, target);
    if (!ok)
        CCustomMessageBox::showSuccess(this, tr("Velmo tip"), tr("Saved failed"), QMessageBox::Ok);
}

bool CInputTextEdit::SaveCopyOver(const QString& source, const QString& target)
{
    // The comparison below asks exists() first because canonicalFilePath is empty for a missing
    // file, and two empty paths would compare as equal. A symbolic link to the source resolves to
    // the same path and counts as the source.
    const QFileInfo targetInfo(target);
    // Saving a picture onto itself leaves it as it is; otherwise the old file is replaced only
    // once the copy is whole.
    if (targetInfo.exists() && targetInfo.canonicalFilePath() == QFileInfo(source).canonicalFilePath())
        return true;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk before the end means a read error. Pieces of 1 MiB keep a large file out
        // of memory.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

// ---- paste and drop

void CInputTextEdit::_onInputTextEditPaste()
{
    QScrollBar* bar = verticalScrollBar();
    // Taken before the insertion, which changes the bar's maximum. A user who had scrolled up is
    // not pulled down to the end.
    const bool atBottom = !bar->isVisible() || bar->value() == bar->maximum();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    if (data->property("isJustFile").toBool()) {
        const QString path = data->property("filepath").toString();
        if (QImageReader::supportedImageFormats().contains(QFileInfo(path).suffix().toLocal8Bit())) {
            InsertImage(path);
        } else {
            const QString cleaned = RemoveLineBreaksFromFileName(path);
            if (QFileInfo(cleaned).isFile())
                _insertFileFormat(cleaned, 0, false, false);
        }
        return;
    }
    const QString text = data->text();
    // The marker has 6 characters, so 12 is the least that holds two of them. The size test
    // rejects a lone marker, which would otherwise pass as both start and end.
    if (text.startsWith(kLinkMarker) && text.endsWith(kLinkMarker) && text.size() >= 2 * kLinkMarker.size()) {
        const int end = text.indexOf(kLinkMarker, kLinkMarker.size());
        const QJsonObject card =
            ClientUtils::ParseUntrustedJson(text.mid(kLinkMarker.size(), end - kLinkMarker.size()).toUtf8()).object();
        QTextCharFormat fmt;
        QFont font = QApplication::font();
        font.setPixelSize(14);
        font.setHintingPreference(ClientUtils::TextHinting());
        fmt.setFont(font);
        fmt.setAnchor(true);
        fmt.setAnchorHref(card.value(QStringLiteral("url")).toString());
        fmt.setAnchorNames({card.value(QStringLiteral("title")).toString()});
        const QColor link = QApplication::palette().color(QPalette::Link);
        fmt.setForeground(link);
        fmt.setUnderlineColor(link);
        fmt.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        // The title is what the user sees, but the packer sends this property, the whole marked
        // text, as a separate link message.
        fmt.setProperty(kRichTextProperty8, text);
        textCursor().insertText(card.value(QStringLiteral("title")).toString(), fmt);
        setFocus();
        return;
    }
    if (data->hasImage() && data->hasHtml()) {
        QString url;
        if (data->hasText() && data->hasUrls()) {
            // The URL is taken over only if it is the single one and the text ends with it;
            // otherwise url stays empty and the picture gets a random name.
            if (data->urls().size() == 1 && text.endsWith(data->urls().first().toString()))
                url = data->urls().first().toString();
        } else if (!data->hasText() && !data->hasUrls()) {
            const QStringList lines = data->html().split(QLatin1Char('\n'));
            for (const QString& line : lines) {
                if (!line.contains(QLatin1String("img src=")))
                    continue;
                url = line;
                url.remove(QStringLiteral("<!--StartFragment--><img src=\""));
                url.remove(QStringLiteral("\"/><!--EndFragment-->"));
                break;
            }
        }
        _saveImageFromUrl(data, url);
        return;
    }
    paste();
    if (bar->isVisible() && atBottom)
        bar->setValue(bar->maximum());
}

void CInputTextEdit::_saveImageFromUrl(const QMimeData* mimeData, const QString& url)
{
    const QImage image = qvariant_cast<QImage>(mimeData->imageData());
    QString name;
    if (url.isEmpty()) {
        name = QLatin1Char('/') + makeRandomId(16);
    } else {
        // An ending such as /cat.jpeg?w=200 is cut to /cat.jpeg. Without a slash lastIndexOf gives
        // -1 and mid returns the whole string.
        name = url.mid(url.lastIndexOf(QLatin1Char('/')));
        const int query = name.lastIndexOf(QLatin1Char('?'));
        if (query >= 0)
            name.truncate(query);
        // Only the base name of an outside URL: never a way out of the folder.
        name = QLatin1Char('/') + QFileInfo(name).fileName();
    }
    const QString dir = ImageTempDir();
    MakeDirIfMissing(dir);
    QString path = dir + name;
    const QString suffix = QFileInfo(path).suffix();
    // The suffix is appended, not replaced: cat.jpeg becomes cat.jpeg.jpeg and cat.gif becomes
    // cat.gif.png. QImage::save picks the format from the ending, so the file is written as JPEG
    // or PNG.
    path += (suffix.size() == 4 && suffix.endsWith(QLatin1String("jpeg"))) ? QStringLiteral(".jpeg") : QStringLiteral(".png");
    // Two pictures of one name must not replace each other while both are in the input.
    QString unique;
    MakeUniqueFilePath(path, unique);
    if (!unique.isEmpty())
        path = unique;
    if (image.isNull() || !image.save(path))
        return;
    if (!url.isEmpty())
        document()->addResource(QTextDocument::ImageResource, QUrl(url), image);
    QTextImageFormat fmt;
    fmt.setName(path);
    fmt.setWidth(image.width());
    fmt.setHeight(image.height());
    document()->addResource(QTextDocument::ImageResource, QUrl(path), image);
    textCursor().insertImage(fmt);
}

void CInputTextEdit::InsertClipboardImage(const QImage& image)
{
    const QString dir = ImageTempDir();
    MakeDirIfMissing(dir);
    // A fresh id per image keeps two pasted pictures from sharing a file. InsertImage then applies
    // the size limit and the preview scaling.
    const QString path = dir + QLatin1Char('/') + CreateUuid() + QStringLiteral(".png");
    if (!image.isNull() && image.save(path))
        InsertImage(path);
}

void CInputTextEdit::InsertGifImage(const QString& path)
{
    if (GetFileSuffix(path) != QLatin1String("gif"))
        return;
    const QUrl url = QUrl::fromLocalFile(path);
    QTextImageFormat fmt;
    fmt.setName(url.toString());
    // No size is set, so the picture takes that of the frame which the movie registers under the
    // same URL.
    textCursor().insertImage(fmt);
    _startPictureMovie(url, path);
}

void CInputTextEdit::_startPictureMovie(const QUrl& url, const QString& path)
{
    if (m_pictureUrls.contains(url))
        return;
    m_pictureUrls.append(url);
    auto* movie = new QMovie(path, QByteArray(), this);
    movie->setCacheMode(QMovie::CacheNone);
    m_pictureMovies.insert(movie, url);
    connect(movie, &QMovie::frameChanged, this, [this, movie](int) {
        document()->addResource(QTextDocument::ImageResource, m_pictureMovies.value(movie), movie->currentPixmap());
        _refreshLayout();
    });
    movie->start();
}

bool CInputTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    // The base class by itself looks for text and HTML; without this, pasting or dropping a bare
    // image would be refused before insertFromMimeData runs.
    return source->hasImage() || source->hasUrls() || QTextEdit::canInsertFromMimeData(source);
}

void CInputTextEdit::_insertPlainText(const QString& text)
{
    textCursor().insertText(text);
}

// False means that no URLs were found and the caller goes on with other formats; true means the
// paste is dealt with.
bool CInputTextEdit::_insertUrls(const QMimeData* source)
{
    QList<QUrl> urls = source->urls();
    if (urls.isEmpty())
        urls = GnomeCopiedFiles(source);
    if (urls.isEmpty())
        return false;
    const auto writable = QImageWriter::supportedImageFormats();
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        const QString suffix = info.suffix();
        // GIFs come first since they need a movie rather than a still preview. TIFF files, though
        // QImageWriter may list them, are left out of the inline case and go on as ordinary files.
        if (!path.isEmpty() && suffix == QLatin1String("gif") && info.isFile()) {
            InsertGifImage(path);
        } else if (!path.isEmpty() && info.isFile() && writable.contains(suffix.toLower().toLatin1())
            && !suffix.toLower().contains(QLatin1String("tif"))) {
            if (info.size() <= kMaxInlineImageBytes)
                InsertImage(path);
            else
                emit onInsertFileObject(info.absoluteFilePath(), true);
        } else if (!path.isEmpty() && info.isDir()) {
            _insertFileFormat(info.absoluteFilePath(), 0, false, true);
        } else if (!path.isEmpty() && info.exists()) {
            emit onInsertFileObject(path, false);
        } else if (source->hasImage()) {
            // The image data stands for the whole clipboard, not for one URL, so the loop ends
            // here.
            InsertClipboardImage(qvariant_cast<QImage>(source->imageData()));
            return true;
        } else {
            // The standard insertion would show an image URL as a picture of whatever it names.
            _insertPlainText(url.toString());
        }
    }
    return true;
}

// Inline Base64 pictures of copied web pages, one pass over the text. Each is decoded and
// written to the image temp folder; pictures over the size limit are left out.
bool CInputTextEdit::_insertDataImages(const QString& html)
{
    static const QString kBase64 = QStringLiteral("base64,");
    bool any = false;
    int from = 0;
    while (true) {
        const int start = html.indexOf(kBase64, from);
        if (start < 0)
            break;
        const int dataStart = start + kBase64.size();
        int end = html.indexOf(QLatin1Char('"'), dataStart);
        if (end < 0)
            end = html.size();
        // Moved on before the size test, or continue would find the same picture again without
        // end.
        from = end;
        // Four Base64 characters hold three bytes: 28000000 characters make 21000000 bytes, more
        // than 20971520, and are skipped before any decoding. The cast to qint64 keeps the product
        // from overflowing int.
        if (qint64(end - dataStart) * 3 / 4 > kMaxDataImageBytes) {
            ZLOG_WARNING << "pasted picture over the size limit left out";
            continue;
        }
        const QByteArray bytes = QByteArray::fromBase64(html.midRef(dataStart, end - dataStart).toLatin1());
        QImage image;
        if (image.loadFromData(bytes)) {
            InsertClipboardImage(image);
            any = true;
        }
    }
    return any;
}

void CInputTextEdit::_insertSanitizedHtml(const QMimeData* source)
{
    if (!source->hasHtml()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    QString html = source->html();
    if (html.size() > kMaxRichPasteChars) {
        _insertPlainText(source->hasText() ? source->text() : QTextDocumentFragment::fromHtml(html).toPlainText());
        return;
    }
    // A pasted picture may name any local file or outside address; only the emoticons the client
    // itself ships stay, so a paste never decides which file is sent.
    static const QRegularExpression kImg(QStringLiteral("<img\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kSrc(QStringLiteral("\\bsrc\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString clean;
    clean.reserve(html.size());
    int last = 0;
    auto it = kImg.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        // Copies what lies between the previous tag and this one; the tag itself is added back
        // only if its src passes below. An img without src gives an empty value and is dropped.
        clean += html.midRef(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const auto src = kSrc.match(m.captured());
        QString value = src.captured(1);
        if (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        if (value.startsWith(QLatin1String(":/sysface/")) || value.startsWith(QLatin1String("qrc:/sysface/")))
            clean += m.captured();
    }
    clean += html.midRef(last);
    // The copy carries only HTML and text, so image data or URLs from the source do not reach the
    // base class.
    auto* copy = new QMimeData;
    copy->setHtml(clean);
    if (source->hasText())
        copy->setText(source->text());
    QTextEdit::insertFromMimeData(copy);
    delete copy;
}

// The order of the tests decides the result, since a clipboard often offers several formats at
// once: remote desktop data first, then files and URLs, a bare image, HTML, and plain text last.
void CInputTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source)
        return;
    if (source->hasFormat(kRemoteDesktopMime)) {
        InsertRemoteDesktopObject(QString::fromLatin1(source->data(kRemoteDesktopMime).toBase64()));
        return;
    }
    if (_insertUrls(source))
        return;
    if (source->hasImage() && !source->hasHtml()) {
        InsertClipboardImage(qvariant_cast<QImage>(source->imageData()));
        return;
    }
    if (source->hasHtml()) {
        QString html = source->html();
        const QString text = source->text();
        // Tested before the patterns and HTML checks below, so they do not run over an oversized
        // paste.
        if (html.size() > kMaxRichPasteChars) {
            _insertPlainText(text.isEmpty() ? QTextDocumentFragment::fromHtml(html).toPlainText() : text);
            return;
        }
        static const QRegularExpression kSysFaceFile(QStringLiteral("src=\".*vmSysFace_(.*.png)\""));
        if (kSysFaceFile.match(html).hasMatch()) {
            ConvertSysFaceFileSrcToQrc(html);
            QMimeData rewritten;
            rewritten.setHtml(html);
            if (source->hasText())
                rewritten.setText(text);
            // The rewriting comes first because _insertSanitizedHtml keeps only pictures whose src
            // is an emoticon resource.
            _insertSanitizedHtml(&rewritten);
            return;
        }
        // Tables and Word markup are reduced to their text; without a text form they go on to the
        // checks below.
        if ((HasHtmlTable(html) || IsWordHtml(html)) && source->hasText()) {
            _insertPlainText(text);
            return;
        }
        // With a bitmap at hand the picture is taken from it, and the address in the HTML is not
        // used.
        if (HasImgSrc(html) && source->hasImage()) {
            InsertClipboardImage(qvariant_cast<QImage>(source->imageData()));
            return;
        }
        if (HasDataImage(html)) {
            _insertDataImages(html);
            return;
        }
        // Meant for text that is nothing but one URL; a link inside a sentence does not parse with
        // such a scheme and is left to the next test.
        const QUrl asUrl(text, QUrl::StrictMode);
        if (asUrl.isValid()
            && (asUrl.scheme() == QLatin1String("http") || asUrl.scheme() == QLatin1String("https")
                || asUrl.scheme() == QLatin1String("file"))) {
            _insertPlainText(text);
            return;
        }
        if ((text.contains(QLatin1String("http://")) || text.contains(QLatin1String("https://"))) && !HasImgSrc(html)
            && !source->hasImage()) {
            _insertPlainText(text);
            return;
        }
        _insertSanitizedHtml(source);
        return;
    }
    const QString text = source->text();
    // Text of nothing but whitespace falls through to the base class.
    if (!text.trimmed().isEmpty() || (!text.isEmpty() && text.at(0) == QChar::ObjectReplacementCharacter)) {
        _insertPlainText(text);
        return;
    }
    QTextEdit::insertFromMimeData(source);
}
