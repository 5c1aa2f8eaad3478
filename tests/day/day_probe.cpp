// The day test's eyes inside the real program, loaded with LD_PRELOAD and never linked by it.
// When the program's QApplication starts, it listens on the local socket named by
// VELMO_PROBE_SOCKET and answers one JSON object per line:
//   {"cmd":"tree"}   (with "rows": N, up to N rows of each item view) the visible top-level windows and their visible widgets (class, objectName,
//                    global logical geometry, texts, accessible name and description, item-view
//                    rows with their rectangles, the list cell a widget sits in, a label's style
//                    sheet and running animation, a scroll bar's thumb)
//   {"cmd":"check"}  the faults a user would see: an empty window, a blank title-bar button, a
//                    title-bar or picture button drawn with a frame, a thin scroll bar drawn with
//                    bevelled boxes, a single-line text wider than its widget, a word broken
//                    mid-word, a window larger than the work area or with its title bar off it,
//                    the focus on a title-bar button, text hinted at a fractional scale
//   {"cmd":"shot","path":P}  the screen as a PNG
//   {"cmd":"env","name":N}   one environment variable of the program
//   {"cmd":"controls"}       what a user can act on in each visible window: its enabled buttons,
//                    tabs, drop-downs, sliders, links, clickable custom widgets, menu entries and
//                    key shortcuts, for the ledger of controls to be checked against
//   {"cmd":"cells"}  the message lists in view, with the content kinds each list says it draws,
//                    and each cell in view with its kinds and what it paints: its labels' and
//                    buttons' texts and pictures, and its text views' runs (text, inline object
//                    type and properties, anchor, picture, colour, block)
// Every answer carries "scale", the factor from logical to device pixels. The probe only looks:
// the test acts through real input.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QMetaMethod>
#include <QShortcut>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMovie>
#include <QTabBar>
#include <QUrl>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyleOptionButton>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextEdit>
#include <QToolButton>
#include <QVector>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

constexpr int kMaxRows = 400;
// The rows one answer lists of each item view: kMaxRows, or the request's "rows" (a long list).
int g_maxRows = kMaxRows;
constexpr int kMaxText = 400;

double Scale()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

// Where each top-level window really is, asked of the X server once per answer: Qt's own idea of
// a window's place can stay behind a move the window manager made (a dialog it placed then reads
// 0,0 while it stands in the middle of the screen), and the test's pointer goes where it is.
std::map<const QWidget*, QPoint> g_origins;

QPoint WindowOrigin(const QWidget* top)
{
    const auto kept = g_origins.find(top);
    if (kept != g_origins.end()) {
        return kept->second;
    }
    QPoint origin = top->mapToGlobal(QPoint(0, 0));
    QWindow* handle = top->windowHandle();
    if (QX11Info::isPlatformX11() && handle != nullptr && top->isVisible()) {
        xcb_connection_t* c = QX11Info::connection();
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, static_cast<xcb_window_t>(handle->winId()), QX11Info::appRootWindow(), 0, 0),
            nullptr);
        if (reply != nullptr) {
            // Qt's own rounding stands wherever it agrees with the server to a pixel or two.
            const qreal ratio = handle->devicePixelRatio();
            const QPoint real(reply->dst_x, reply->dst_y);
            if ((real - origin * ratio).manhattanLength() > 2 * ratio + 2) {
                origin = QPoint(qRound(real.x() / ratio), qRound(real.y() / ratio));
            }
            std::free(reply);
        }
    }
    g_origins[top] = origin;
    return origin;
}

QJsonArray Rect(const QWidget* widget, const QRect& local)
{
    const QWidget* top = widget->window();
    const QPoint origin = WindowOrigin(top) + widget->mapTo(top, local.topLeft());
    return QJsonArray{origin.x(), origin.y(), local.width(), local.height()};
}

QString Clip(const QString& text)
{
    return text.size() > kMaxText ? text.left(kMaxText) : text;
}

QString PlainOf(const QLabel* label)
{
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich) {
        return label->text();
    }
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// The row's texts and numbers under the display, tool-tip, accessible-text and first custom roles
// (the views paint their rows from roles of their own).
QJsonObject RowData(const QModelIndex& index)
{
    QJsonObject data;
    QList<int> roles{Qt::DisplayRole, Qt::ToolTipRole, Qt::AccessibleTextRole};
    for (int role = Qt::UserRole; role < Qt::UserRole + 40; ++role) {
        roles.append(role);
    }
    for (const int role : roles) {
        const QVariant value = index.data(role);
        switch (static_cast<int>(value.userType())) {
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            if (!value.toString().isEmpty()) {
                data[QString::number(role)] = Clip(value.toString());
            }
            break;
        default:
            break;
        }
    }
    return data;
}

void AddRows(QJsonObject& out, const QAbstractItemView* view)
{
    const QAbstractItemModel* model = view->model();
    if (!model) {
        return;
    }
    QJsonArray rows;
    const QRect viewport = view->viewport()->rect();
    // Breadth over the tree.
    QList<QModelIndex> todo{QModelIndex()};
    while (!todo.isEmpty() && rows.size() < g_maxRows) {
        const QModelIndex parent = todo.takeFirst();
        const int count = model->rowCount(parent);
        for (int row = 0; row < count && rows.size() < g_maxRows; ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            const QRect rect = view->visualRect(index);
            if (model->hasChildren(index)) {
                todo.append(index);
            }
            // Collapsed children have no rectangle; rows scrolled away are listed as not shown.
            if (!rect.isValid()) {
                continue;
            }
            int depth = 0;
            for (QModelIndex up = parent; up.isValid(); up = up.parent()) {
                ++depth;
            }
            rows.append(QJsonObject{{"text", Clip(index.data(Qt::DisplayRole).toString())},
                                    {"data", RowData(index)},
                                    {"rect", Rect(view->viewport(), rect)},
                                    {"shown", rect.intersects(viewport)},
                                    {"depth", depth}});
        }
    }
    out["rows"] = rows;
}

// A tool tip as its reader sees it: rich text (the client writes texts of others escaped inside
// one) read as its plain text.
QString ShownTip(const QString& tip)
{
    if (!Qt::mightBeRichText(tip)) {
        return tip;
    }
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

QJsonObject Describe(QWidget* widget)
{
    QJsonObject out{{"id", QString::number(reinterpret_cast<quintptr>(widget), 16)},
                    {"class", QString::fromLatin1(widget->metaObject()->className())},
                    {"name", widget->objectName()},
                    {"rect", Rect(widget, widget->rect())},
                    {"enabled", widget->isEnabled()},
                    {"focus", widget->hasFocus()}};
    if (!widget->toolTip().isEmpty()) {
        out["tip"] = Clip(ShownTip(widget->toolTip()));
    }
    // What a painted widget (a card) says of itself to assistive tools: its only readable text.
    if (!widget->accessibleName().isEmpty()) {
        out["accessible"] = Clip(widget->accessibleName());
    }
    if (!widget->accessibleDescription().isEmpty()) {
        out["description"] = Clip(widget->accessibleDescription());
    }
    // The cell of a table view that the widget belongs to: a message's parts share their row's.
    for (const QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        if (up->inherits("CTableViewCell")) {
            out["cell"] = QString::number(reinterpret_cast<quintptr>(up), 16);
            break;
        }
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        out["text"] = Clip(PlainOf(label));
        // A mark drawn by its style sheet or an animation (a message's sending or failed state).
        if (!label->styleSheet().isEmpty()) {
            out["style"] = Clip(label->styleSheet());
        }
        out["movie"] = label->movie() && label->movie()->state() == QMovie::Running;
        // Which picture it shows: a viewer's step to the next picture changes it.
        if (!label->pixmap(Qt::ReturnByValue).isNull()) {
            out["pixmap"] = QString::number(label->pixmap(Qt::ReturnByValue).cacheKey());
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        out["text"] = button->text();
        out["checked"] = button->isChecked();
        out["icon"] = !button->icon().isNull();
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        out["text"] = line->text();
        out["placeholder"] = line->placeholderText();
    } else if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
        out["text"] = Clip(edit->toPlainText());
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        out["text"] = Clip(plain->toPlainText());
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        AddRows(out, view);
    }
    // A scroll bar's thumb, where the hand grabs it.
    if (auto* scroll = qobject_cast<QScrollBar*>(widget)) {
        QStyleOptionSlider option;
        option.initFrom(scroll);
        option.orientation = scroll->orientation();
        option.minimum = scroll->minimum();
        option.maximum = scroll->maximum();
        option.sliderPosition = scroll->sliderPosition();
        option.sliderValue = scroll->value();
        option.singleStep = scroll->singleStep();
        option.pageStep = scroll->pageStep();
        option.upsideDown = scroll->invertedAppearance();
        if (scroll->orientation() == Qt::Horizontal) {
            option.state |= QStyle::State_Horizontal;
        }
        out["thumb"] = Rect(scroll, scroll->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                                   QStyle::SC_ScrollBarSlider, scroll));
        out["value"] = scroll->value();
        out["maximum"] = scroll->maximum();
    }
    if (auto* bar = qobject_cast<QTabBar*>(widget)) {
        QJsonArray tabs;
        for (int i = 0; i < bar->count(); ++i) {
            tabs.append(bar->tabText(i));
        }
        out["tabs"] = tabs;
        out["current"] = bar->currentIndex();
    }
    // A web view by its properties: the probe links no web engine.
    if (widget->inherits("QWebEngineView")) {
        out["title"] = widget->property("title").toString();
        out["url"] = widget->property("url").toUrl().toString();
    }
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        QJsonArray actions;
        for (QAction* action : menu->actions()) {
            if (action->isVisible() && !action->isSeparator()) {
                actions.append(QJsonObject{{"text", action->text()}, {"enabled", action->isEnabled()},
                                           {"icon", !action->icon().isNull()},
                                           {"rect", Rect(menu, menu->actionGeometry(action))}});
            }
        }
        out["actions"] = actions;
    }
    return out;
}

bool Listed(const QWidget* window)
{
    return window->isVisible() && window->width() > 0 && window->height() > 0 &&
           !window->inherits("QDesktopWidget");
}

QJsonObject Tree()
{
    QJsonArray windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!Listed(window)) {
            continue;
        }
        QJsonObject entry = Describe(window);
        entry["title"] = window->windowTitle();
        entry["active"] = window->isActiveWindow();
        entry["minimized"] = window->isMinimized();
        entry["winId"] = QString::number(window->internalWinId());
        QJsonArray widgets;
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (child->isVisible() && !child->isWindow() && child->width() > 0 && child->height() > 0) {
                widgets.append(Describe(child));
            }
        }
        entry["widgets"] = widgets;
        windows.append(entry);
    }
    return QJsonObject{{"windows", windows}};
}

// --- What a user would see as broken ---------------------------------------------------------

QString Path(const QWidget* widget)
{
    QStringList parts;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        parts.prepend(QStringLiteral("%1#%2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName()));
        if (w->isWindow()) {
            break;
        }
    }
    return parts.join(QLatin1Char('/'));
}

bool Elided(const QString& text)
{
    return text.endsWith(QChar(0x2026)) || text.endsWith(QLatin1String("..."));
}

QString Mnemonicless(QString text)
{
    return text.replace(QLatin1String("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
}

// Wider than its room by more than a pixel, by the widget's own font.
QString CutLabel(const QLabel* label)
{
    if (label->wordWrap() || !label->pixmap(Qt::ReturnByValue).isNull() || label->movie() || label->hasScaledContents()) {
        return QString();
    }
    // A label with a buddy shows its mnemonic as an underline, not as "&".
    const QString text = label->buddy() ? Mnemonicless(PlainOf(label)) : PlainOf(label);
    if (text.trimmed().isEmpty() || text.contains(QLatin1Char('\n')) || Elided(text)) {
        return QString();
    }
    int room = label->contentsRect().width();
    if (label->margin() > 0) {
        room -= 2 * label->margin();
    }
    if (label->indent() > 0 && (label->alignment() & (Qt::AlignLeft | Qt::AlignRight))) {
        room -= label->indent();
    }
    const int needed = label->fontMetrics().horizontalAdvance(text);
    return needed > room + 1 ? QStringLiteral("text \"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(room)
                             : QString();
}

QString CutButton(QAbstractButton* button)
{
    const QString text = Mnemonicless(button->text());
    if (text.trimmed().isEmpty() || text.contains(QLatin1Char('\n')) || Elided(text)) {
        return QString();
    }
    int room = button->contentsRect().width();
    int needed = button->fontMetrics().horizontalAdvance(text);
    if (auto* check = qobject_cast<QCheckBox*>(button)) {
        QStyleOptionButton option;
        option.initFrom(check);
        room = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check).width();
    } else if (auto* radio = qobject_cast<QRadioButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).width();
    } else if (auto* tool = qobject_cast<QToolButton*>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) {
            return QString();
        }
        if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull()) {
            needed += tool->iconSize().width();
        }
    } else if (!button->icon().isNull()) {
        needed += button->iconSize().width();
    }
    return needed > room + 1 ? QStringLiteral("text \"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(room)
                             : QString();
}

bool InTitleBar(const QWidget* widget)
{
    for (const QWidget* w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (QByteArray(w->metaObject()->className()).contains("TitleBar") ||
            w->objectName().contains(QLatin1String("title"), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

// Drawn the way it is now, the button shows one colour only: no icon, no text, no picture.
bool Blank(QAbstractButton* button)
{
    if (!button->text().trimmed().isEmpty() || !button->icon().isNull()) {
        return false;
    }
    const QImage image = button->grab().toImage();
    if (image.isNull()) {
        return true;
    }
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first) {
                return false;
            }
        }
    }
    return true;
}

bool Ignored(const QWidget* window)
{
    static const char* const kinds[] = {"QMenu", "QTipLabel", "QSystemTrayIconSys", "QComboBoxPrivateContainer",
                                        "QRubberBand", "QShapedPixmapWidget"};
    for (const char* kind : kinds) {
        if (window->inherits(kind)) {
            return true;
        }
    }
    // The frameless windows' shadows are windows of their own and empty on purpose.
    return window->width() < 40 || window->height() < 24 || window->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// A line of a wrapped text that ends inside a word: a letter or digit on both sides of the break,
// in a word that would have fitted its line. Scripts without spaces between words wrap anywhere.
bool LatinWordChar(QChar c)
{
    return c.isLetterOrNumber() && c.unicode() < 0x2E80;
}

QString BrokenWord(const QTextDocument* document, int width)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Laid out now: a block the layout has not reached yet holds lines of an earlier pass.
        document->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        const QString text = block.text();
        if (!layout || layout->lineCount() < 2) {
            continue;
        }
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int end = line.textStart() + line.textLength();
            if (end <= 0 || end >= text.size() || !LatinWordChar(text.at(end - 1)) || !LatinWordChar(text.at(end))) {
                continue;
            }
            int from = end - 1;
            while (from > 0 && LatinWordChar(text.at(from - 1))) {
                --from;
            }
            int to = end;
            while (to < text.size() && LatinWordChar(text.at(to))) {
                ++to;
            }
            const QString word = text.mid(from, to - from);
            if (QFontMetrics(document->defaultFont()).horizontalAdvance(word) < width) {
                return QStringLiteral("\"%1\" broken after \"%2\"").arg(word, text.mid(from, end - from));
            }
        }
    }
    return QString();
}

QString Hex(QRgb colour)
{
    return QStringLiteral("#%1").arg(colour & 0xffffff, 6, 16, QLatin1Char('0'));
}

// A title-bar button at rest is a flat fill with its glyph in the middle: an edge of another
// colour is a frame or bevel the style drew around it.
QString FramedEdge(const QImage& image)
{
    const QRgb fill = image.pixel(image.width() / 2, 1);
    QVector<QPoint> edge;
    for (int x = 0; x < image.width(); ++x) {
        edge << QPoint(x, 0) << QPoint(x, image.height() - 1);
    }
    for (int y = 0; y < image.height(); ++y) {
        edge << QPoint(0, y) << QPoint(image.width() - 1, y);
    }
    for (const QPoint& p : edge) {
        if (image.pixel(p) != fill) {
            return QStringLiteral("edge pixel %1,%2 is %3 on a %4 fill").arg(p.x()).arg(p.y()).arg(Hex(image.pixel(p)), Hex(fill));
        }
    }
    return QString();
}

// The bevel a style draws around a bare push button: its whole right column and bottom row one
// dark line each (a picture drawn over the button never makes both).
QString Bevel(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    const QRgb right = image.pixel(w - 1, 0);
    const QRgb bottom = image.pixel(0, h - 1);
    for (int y = 0; y < h; ++y) {
        if (image.pixel(w - 1, y) != right) {
            return QString();
        }
    }
    for (int x = 0; x < w; ++x) {
        if (image.pixel(x, h - 1) != bottom) {
            return QString();
        }
    }
    const auto dark = [](QRgb c) { return qAlpha(c) > 200 && qGray(c) < 140; };
    return dark(right) && dark(bottom) ? QStringLiteral("a %1 line along its right and bottom edges").arg(Hex(right))
                                       : QString();
}

// A thin scroll bar is a handle on its track: the opaque dark pixels of a style's bevelled arrow
// boxes (a bar styled in part) are what a user sees as bracket lines.
QString BevelledScrollBar(QScrollBar* bar)
{
    if (bar->orientation() != Qt::Vertical || bar->width() > 12) {
        return QString();
    }
    const QImage image = bar->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) == 255 && qGray(c) < 100) {
                return QStringLiteral("a dark pixel %1 at %2,%3").arg(Hex(c)).arg(x).arg(y);
            }
        }
    }
    return QString();
}

// A title-bar button, or a small push button that is only a picture, drawn with a frame.
QString Framed(QAbstractButton* button)
{
    if (button->isDown() || button->underMouse()) {
        return QString();
    }
    const QImage image = button->grab().toImage();
    if (image.width() < 4 || image.height() < 4) {
        return QString();
    }
    if (InTitleBar(button)) {
        return FramedEdge(image);
    }
    const bool pictureOnly = qobject_cast<QPushButton*>(button) && button->text().isEmpty() && button->width() <= 32 &&
                             button->height() <= 32;
    return pictureOnly ? Bevel(image) : QString();
}

bool TitleBarButton(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) && InTitleBar(widget);
}

QJsonObject Check()
{
    QJsonArray faults;
    const auto fault = [&](const QString& kind, const QWidget* widget, const QString& detail) {
        faults.append(QJsonObject{{"kind", kind}, {"widget", Path(widget)}, {"detail", detail},
                                  {"rect", Rect(widget, widget->rect())}});
    };
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!Listed(window) || window->isMinimized() || Ignored(window)) {
            continue;
        }
        bool content = false;
        // Hinted glyphs at a fractional scale are fitted to pixels the line's layout does not
        // know: letters drift apart ("All h ands").
        const double scale = Scale();
        if (scale != std::round(scale) && window->font().hintingPreference() == QFont::PreferFullHinting) {
            fault(QStringLiteral("hinted text at a fractional scale"), window, QString::number(scale));
        }
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (!child->isVisible() || child->isWindow() || child->width() <= 0 || child->height() <= 0) {
                continue;
            }
            if (!child->visibleRegion().isEmpty()) {
                content = true;
            } else {
                continue;  // hidden behind its parents' edges: not on the screen
            }
            QString cut;
            if (auto* label = qobject_cast<QLabel*>(child)) {
                cut = CutLabel(label);
            } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
                cut = CutButton(button);
                if (InTitleBar(button) && Blank(button)) {
                    fault(QStringLiteral("blank title-bar button"), button, QString());
                }
                // A frame around a title-bar button or a small picture button (the announcement's
                // edit button) is the style's bevel, not the program's look.
                const QString framed = Framed(button);
                if (!framed.isEmpty()) {
                    fault(QStringLiteral("button drawn with a frame"), button, framed);
                }
            }
            if (!cut.isEmpty()) {
                fault(QStringLiteral("cut-off text"), child, cut);
            }
            if (auto* bar = qobject_cast<QScrollBar*>(child)) {
                const QString bevelled = BevelledScrollBar(bar);
                if (!bevelled.isEmpty()) {
                    fault(QStringLiteral("scroll bar drawn with bevelled boxes"), bar, bevelled);
                }
            }
            if (auto* edit = qobject_cast<QTextEdit*>(child);
                edit && edit->lineWrapMode() != QTextEdit::NoWrap) {
                const QString broken = BrokenWord(edit->document(), edit->viewport()->width());
                if (!broken.isEmpty()) {
                    fault(QStringLiteral("word broken mid-word"), child, broken);
                }
            }
        }
        // The whole window on the screen's work area, its title bar reachable.
        if (!(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
            QScreen* screen = QGuiApplication::screenAt(window->frameGeometry().center());
            const QRect work = screen ? screen->availableGeometry() : QRect();
            const QRect frame = window->frameGeometry();
            if (work.isValid() && (frame.width() > work.width() || frame.height() > work.height())) {
                fault(QStringLiteral("window larger than the work area"), window,
                      QStringLiteral("%1x%2 on %3x%4").arg(frame.width()).arg(frame.height())
                          .arg(work.width()).arg(work.height()));
            } else if (work.isValid() && (frame.top() < work.top() || frame.top() + 30 > work.bottom() + 1
                                          || work.intersected(frame).width() < qMin(frame.width(), 100))) {
                fault(QStringLiteral("title bar off the work area"), window,
                      QStringLiteral("at %1,%2").arg(frame.x()).arg(frame.y()));
            }
        }
        if (QWidget* focus = window->focusWidget(); focus && window->isActiveWindow() && TitleBarButton(focus)) {
            fault(QStringLiteral("focus on a title-bar button"), focus, window->windowTitle());
        }
        if (!content && window->metaObject()->className() != QByteArray("QWidget")) {
            fault(QStringLiteral("empty window"), window, window->windowTitle());
        }
    }
    return QJsonObject{{"faults", faults}};
}


// --- What a user can act on ---------------------------------------------------------------------

// A widget of the program's own kind that says it was clicked: a clickable label, a tile, a card.
bool OwnClickable(const QWidget* widget)
{
    for (const QMetaObject* meta = widget->metaObject(); meta; meta = meta->superClass()) {
        if (QByteArray(meta->className()).startsWith('Q')) {
            break;
        }
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal && method.parameterCount() == 0 &&
                QByteArray(method.name()).toLower().contains("click")) {
                return true;
            }
        }
    }
    return false;
}

bool OnScreen(const QWidget* widget)
{
    return widget->isVisible() && widget->isEnabled() && widget->width() > 0 && widget->height() > 0 &&
           !widget->visibleRegion().isEmpty();
}

QJsonObject Control(QWidget* widget, const QString& kind, const QString& text, const QRect& local)
{
    QJsonObject out{{"kind", kind},
                    {"class", QString::fromLatin1(widget->metaObject()->className())},
                    {"name", widget->objectName()},
                    {"path", Path(widget)},
                    {"text", text},
                    {"rect", Rect(widget, local)}};
    if (!widget->toolTip().isEmpty()) {
        out["tip"] = Clip(ShownTip(widget->toolTip()));
    }
    if (!widget->accessibleName().isEmpty()) {
        out["accessible"] = Clip(widget->accessibleName());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->isCheckable()) {
            out["checked"] = button->isChecked();
        }
        // Which picture it shows now: a state shown by the picture alone (presence) changes it.
        out["icon"] = QString::number(button->icon().cacheKey());
    }
    return out;
}

QJsonArray Shortcuts(QWidget* window)
{
    QJsonArray found;
    for (QShortcut* shortcut : window->findChildren<QShortcut*>()) {
        QWidget* owner = shortcut->parentWidget();
        if (shortcut->isEnabled() && !shortcut->key().isEmpty() && owner && owner->isVisible() &&
            owner->window() == window) {
            QJsonObject entry = Control(owner, QStringLiteral("shortcut"), shortcut->key().toString(), owner->rect());
            entry["owner"] = entry["name"];
            entry["name"] = shortcut->objectName();
            found.append(entry);
        }
    }
    QList<QWidget*> holders = window->findChildren<QWidget*>();
    holders.prepend(window);
    for (QWidget* holder : holders) {
        if (!holder->isVisible() || holder->window() != window) {
            continue;
        }
        for (QAction* action : holder->actions()) {
            if (action->isEnabled() && !action->shortcut().isEmpty() && !qobject_cast<QMenu*>(holder)) {
                QJsonObject entry = Control(holder, QStringLiteral("shortcut"), action->shortcut().toString(),
                                            holder->rect());
                entry["owner"] = entry["name"];
                entry["name"] = action->objectName();
                entry["action"] = action->text();
                found.append(entry);
            }
        }
    }
    return found;
}

QJsonObject Controls()
{
    QJsonArray windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!Listed(window) || window->isMinimized() || window->inherits("QTipLabel") ||
            window->inherits("QSystemTrayIconSys")) {
            continue;
        }
        QJsonArray controls;
        if (auto* menu = qobject_cast<QMenu*>(window)) {
            for (QAction* action : menu->actions()) {
                if (action->isVisible() && !action->isSeparator() && action->isEnabled()) {
                    QJsonObject entry = Control(menu, QStringLiteral("menu"), action->text(), menu->actionGeometry(action));
                    entry["name"] = action->objectName();
                    entry["checked"] = action->isCheckable() ? QJsonValue(action->isChecked()) : QJsonValue();
                    entry["submenu"] = action->menu() != nullptr;
                    controls.append(entry);
                }
            }
        }
        for (QWidget* child : window->findChildren<QWidget*>()) {
            // A window the window owns (a dialog over it) is listed as a window of its own.
            if (child->window() != window || !OnScreen(child)) {
                continue;
            }
            if (auto* bar = qobject_cast<QTabBar*>(child)) {
                for (int i = 0; i < bar->count(); ++i) {
                    if (bar->isTabVisible(i) && bar->isTabEnabled(i)) {
                        QJsonObject entry = Control(bar, QStringLiteral("tab"), bar->tabText(i), bar->tabRect(i));
                        entry["index"] = i;
                        entry["current"] = bar->currentIndex() == i;
                        controls.append(entry);
                    }
                }
            } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
                // A tab bar's own scroll arrows move its tabs only.
                if (!qobject_cast<QTabBar*>(child->parentWidget())) {
                    controls.append(Control(button, QStringLiteral("button"), button->text(), button->rect()));
                }
            } else if (auto* combo = qobject_cast<QComboBox*>(child)) {
                controls.append(Control(combo, QStringLiteral("combo"), combo->currentText(), combo->rect()));
            } else if ((qobject_cast<QAbstractSlider*>(child) && !qobject_cast<QScrollBar*>(child)) ||
                       qobject_cast<QAbstractSpinBox*>(child)) {
                controls.append(Control(child, QStringLiteral("slider"), QString(), child->rect()));
            } else if (auto* label = qobject_cast<QLabel*>(child);
                       label && label->text().contains(QLatin1String("<a ")) &&
                       (label->textInteractionFlags() & Qt::LinksAccessibleByMouse)) {
                controls.append(Control(label, QStringLiteral("link"), PlainOf(label), label->rect()));
            } else if (OwnClickable(child) ||
                       (child->testAttribute(Qt::WA_SetCursor) && child->cursor().shape() == Qt::PointingHandCursor)) {
                // A widget that says it was clicked, or shows the hand over itself (a card).
                const QString text = qobject_cast<QLabel*>(child) ? PlainOf(qobject_cast<QLabel*>(child)) : QString();
                controls.append(Control(child, QStringLiteral("clickable"), text, child->rect()));
            }
        }
        QJsonObject entry{{"id", QString::number(reinterpret_cast<quintptr>(window), 16)},
                          {"class", QString::fromLatin1(window->metaObject()->className())},
                          {"name", window->objectName()},
                          {"title", window->windowTitle()},
                          {"rect", Rect(window, window->rect())},
                          {"controls", controls},
                          {"shortcuts", Shortcuts(window)}};
        windows.append(entry);
    }
    return QJsonObject{{"windows", windows}};
}

// --- What the message cells paint ------------------------------------------------------------

QJsonArray Runs(const QTextDocument* document)
{
    QJsonArray runs;
    int number = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next(), ++number) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            QJsonObject run{{"block", number}, {"text", Clip(fragment.text())}};
            if (format.objectType() != QTextFormat::NoObject) {
                run["object"] = format.objectType();
            }
            // The inline objects' first two properties (a quote's summary, a file's path).
            for (const int key : {QTextFormat::UserProperty + 1, QTextFormat::UserProperty + 3}) {
                const QVariant value = format.property(key);
                if (value.isValid() && value.canConvert<QString>() && !value.toString().isEmpty()) {
                    run[QString::number(key - QTextFormat::UserProperty)] = Clip(value.toString());
                }
            }
            if (format.isAnchor() && !format.anchorHref().isEmpty()) {
                run["href"] = Clip(format.anchorHref());
            }
            if (format.isImageFormat()) {
                const QTextImageFormat image = format.toImageFormat();
                run["image"] = Clip(image.name());
                run["imageSize"] = QJsonArray{image.width(), image.height()};
            }
            if (format.hasProperty(QTextFormat::ForegroundBrush)) {
                run["colour"] = format.foreground().color().name();
            }
            runs.append(run);
        }
    }
    return runs;
}

QJsonObject Cells()
{
    QJsonArray lists;
    QJsonArray cells;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!Listed(window)) {
            continue;
        }
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (!widget->isVisible()) {
                continue;
            }
            if (widget->inherits("CTableView")) {
                lists.append(QJsonObject{{"name", widget->objectName()}, {"rect", Rect(widget, widget->rect())},
                                         {"kinds", QJsonArray::fromStringList(widget->property("contentKinds").toStringList())}});
                continue;
            }
            if (!widget->inherits("CTableViewCell") || widget->visibleRegion().isEmpty()) {
                continue;
            }
            QJsonArray parts;
            for (QWidget* child : widget->findChildren<QWidget*>()) {
                if (!child->isVisibleTo(widget) || child->width() <= 0 || child->height() <= 0) {
                    continue;
                }
                QJsonObject part{{"class", QString::fromLatin1(child->metaObject()->className())},
                                 {"name", child->objectName()}, {"rect", Rect(child, child->rect())}};
                if (auto* label = qobject_cast<QLabel*>(child)) {
                    part["text"] = Clip(PlainOf(label));
                    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
                    part["picture"] = !pixmap.isNull() || label->movie() != nullptr;
                } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
                    part["text"] = button->text();
                    part["picture"] = !button->icon().isNull();
                } else if (auto* edit = qobject_cast<QTextEdit*>(child)) {
                    part["text"] = Clip(edit->toPlainText());
                    part["runs"] = Runs(edit->document());
                } else if (!child->accessibleName().isEmpty()) {
                    part["text"] = Clip(child->accessibleName());
                }
                // What a painted part (a file card, a voice bubble) says of itself.
                if (!child->accessibleDescription().isEmpty()) {
                    part["description"] = Clip(child->accessibleDescription());
                }
                if (!child->toolTip().isEmpty()) {
                    part["tip"] = Clip(ShownTip(child->toolTip()));
                }
                parts.append(part);
            }
            cells.append(QJsonObject{{"id", QString::number(reinterpret_cast<quintptr>(widget), 16)},
                                     {"class", QString::fromLatin1(widget->metaObject()->className())},
                                     {"kinds", QJsonArray::fromStringList(widget->property("contentKinds").toStringList())},
                                     {"own", widget->property("ownMessage").toBool()},
                                     {"msgId", widget->property("msgId").toString()},
                                     {"rect", Rect(widget, widget->rect())},
                                     {"accessible", Clip(widget->accessibleName())},
                                     {"parts", parts}});
        }
    }
    return QJsonObject{{"lists", lists}, {"cells", cells}};
}

QJsonObject Answer(const QJsonObject& request)
{
    const QString cmd = request.value(QLatin1String("cmd")).toString();
    g_origins.clear(); // windows move between questions
    g_maxRows = qBound(1, request.value(QLatin1String("rows")).toInt(kMaxRows), 5000);
    QJsonObject out;
    if (cmd == QLatin1String("tree")) {
        out = Tree();
    } else if (cmd == QLatin1String("check")) {
        out = Check();
    } else if (cmd == QLatin1String("shot")) {
        QScreen* screen = QGuiApplication::primaryScreen();
        const bool saved = screen && screen->grabWindow(0).save(request.value(QLatin1String("path")).toString(), "PNG");
        out["saved"] = saved;
    } else if (cmd == QLatin1String("controls")) {
        out = Controls();
    } else if (cmd == QLatin1String("cells")) {
        out = Cells();
    } else if (cmd == QLatin1String("env")) {
        out["value"] = qEnvironmentVariable(request.value(QLatin1String("name")).toString().toLatin1().constData());
    } else {
        out["error"] = QStringLiteral("unknown command");
    }
    out["scale"] = Scale();
    return out;
}

void Start()
{
    const QString name = qEnvironmentVariable("VELMO_PROBE_SOCKET");
    // Only the program itself: its web engine's helper processes start without the probe.
    unsetenv("LD_PRELOAD");
    if (name.isEmpty() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return;
    }
    auto* server = new QLocalServer(QCoreApplication::instance());
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        qWarning("day probe: cannot listen on %s", qPrintable(name));
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                while (socket->canReadLine()) {
                    const QJsonObject request = QJsonDocument::fromJson(socket->readLine()).object();
                    socket->write(QJsonDocument(Answer(request)).toJson(QJsonDocument::Compact) + '\n');
                }
            });
        }
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
