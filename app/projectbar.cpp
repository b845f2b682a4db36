#include "projectbar.h"

#include "projectfolder.h"
#include "recentproject.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {

constexpr int LeadingSpacing = 6; // as the rows above

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A menu entry shows its text as written: "&" is no mnemonic in a path.
QString MenuText(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

ProjectBar::ProjectBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ProjectBar"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("ProjectLine"));
    // A long folder is shortened in the middle rather than widening the window.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setTextFormat(Qt::PlainText);

    m_openButton = new QToolButton(this);
    m_openButton->setObjectName(QStringLiteral("OpenProjectButton"));
    m_openButton->setText(tr("打开项目…"));
    m_openButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_openButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_openButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_openButton->setFocusPolicy(Qt::StrongFocus);
    m_recentMenu = new QMenu(m_openButton);
    m_openButton->setMenu(m_recentMenu);
    m_openButton->installEventFilter(this);
    connect(m_recentMenu, &QMenu::aboutToShow, this, &ProjectBar::fillRecentMenu);
    connect(m_openButton, &QToolButton::clicked, this, &ProjectBar::chooserRequested);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(LeadingSpacing);
    row->addWidget(m_label, 1);
    row->addWidget(m_openButton);
}

void ProjectBar::showProject(const WorkingProject &project)
{
    m_folder = project.isOpen() ? project.folder : QString();
    switch (project.state) {
    case WorkingProject::Open:
        m_text = tr("项目：%1").arg(Native(project.folder));
        break;
    case WorkingProject::NoSettings:
        m_text = tr("未打开项目：%1 中没有VandrelSet.ini文件").arg(Native(project.folder));
        break;
    case WorkingProject::Unreadable:
        m_text = tr("未打开项目：%1 无法读取").arg(Native(project.settingsPath));
        break;
    }
    m_label->setAccessibleName(m_text);
    showText();
}

void ProjectBar::showText()
{
    m_label->setText(m_label->fontMetrics().elidedText(m_text, Qt::ElideMiddle, m_label->width()));
}

void ProjectBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showText();
}

// Down (or Alt+Down) on the button opens its menu, as on a selector.
bool ProjectBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_openButton && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        m_openButton->showMenu();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The projects opened lately, but the one open now; read when the menu opens,
// so a folder removed meanwhile is not offered.
void ProjectBar::fillRecentMenu()
{
    m_recentMenu->clear();
    for (const QString &folder : RecentProjectFolders()) {
        if (!m_folder.isEmpty() && QFileInfo(folder) == QFileInfo(m_folder))
            continue;
        QAction *entry = m_recentMenu->addAction(MenuText(Native(folder)));
        connect(entry, &QAction::triggered, this, [this, folder]() { emit projectRequested(folder); });
    }
    if (m_recentMenu->isEmpty())
        m_recentMenu->addAction(tr("没有其他最近打开的项目"))->setEnabled(false);
}
