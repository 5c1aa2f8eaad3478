#pragma once

// The quick search's popup over the main window (a default page, the result page and a page for
// a search without results) and the small advanced-search tile below the empty search box. The
// search controller creates, fills and places them. Main thread.

#include <QWidget>

class CMainSearchListView;
class QLabel;
class QStackedWidget;

class CMainSearchWnd final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFullHeight = 540;
    static constexpr int kNoResultHeight = 160;

    explicit CMainSearchWnd(QWidget* parent = nullptr);
    ~CMainSearchWnd() override;

    [[nodiscard]] CMainSearchListView* GetSearchListView() const { return m_searchList; }
    [[nodiscard]] CMainSearchListView* GetGlobalSearchEnter() const { return m_enter; }
    [[nodiscard]] CMainSearchListView* GetGlobalSearchEnter2() const { return m_enter2; }
    [[nodiscard]] QStackedWidget* StackedWidget() const { return m_stack; }

    void ResetSearchWnd();
    void InitAdvancedSearchItems();
    void ShowResultPage();
    void ShowNoResultPage();

public slots:
    // Hides the popup when the focus goes anywhere outside it.
    void onFocusChanged(QWidget* old, QWidget* newone);

private:
    void _buildForm();

    QStackedWidget* m_stack = nullptr;
    CMainSearchListView* m_searchList = nullptr;
    CMainSearchListView* m_enter = nullptr;
    CMainSearchListView* m_enter2 = nullptr;
};

class CGlobalSearchEnterWnd final : public QWidget {
    Q_OBJECT

public:
    explicit CGlobalSearchEnterWnd(QWidget* parent = nullptr);
    ~CGlobalSearchEnterWnd() override;

signals:
    void onClickToEnterGlobalSearch();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
