#ifndef VANDREL_APP_PROJECTBAR_H
#define VANDREL_APP_PROJECTBAR_H

#include <QWidget>

QT_BEGIN_NAMESPACE
class QLabel;
class QMenu;
class QToolButton;
QT_END_NAMESPACE

struct WorkingProject;

// The line beneath the window's rows: which project is open (its folder, or
// where no VandrelSet.ini was found), and the button "打开项目…" (Ctrl+O),
// which asks for the folder chooser; its menu (the arrow, or Down on the
// button) offers the other projects opened lately.
class ProjectBar : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectBar(QWidget *parent = nullptr);

    void showProject(const WorkingProject &project);
    // The whole line, also while the window is too narrow to show all of it.
    QString text() const { return m_text; }
    QToolButton *openButton() const { return m_openButton; }

signals:
    void chooserRequested();
    void projectRequested(const QString &folder);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillRecentMenu();
    void showText();

    QLabel *m_label = nullptr;
    QToolButton *m_openButton = nullptr;
    QMenu *m_recentMenu = nullptr;
    QString m_text;
    QString m_folder; // the project open, "" when none
};

#endif
