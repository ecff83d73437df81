#include "application.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <stdexcept>

#include "gui/messageboxrecorder.h"

namespace {
class Lanceur : public QObject {
  protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("panne dans un gestionnaire");
        return QObject::event(e);
    }
};
}  // namespace

TEST(Application, IsNamedOndral) {
    EXPECT_EQ(QCoreApplication::applicationName().toStdString(), "Ondral");
}

TEST(Application, ExceptionFromAHandlerIsShownInABoxAndTheLoopGoesOn) {
    MessageBoxRecorder boxes;
    Lanceur objet;
    QEvent e(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&objet, &e));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, "panne dans un gestionnaire");
    EXPECT_EQ(boxes.last().icon(), UINT(MB_ICONERROR));
    QEvent autre(QEvent::User);
    QCoreApplication::sendEvent(&objet, &autre);
    EXPECT_EQ(boxes.count(), 2u);
}

// Qt's own texts in the file dialog the program shows (non-native) are French.
TEST(Application, QtOwnTextsAreFrench) {
    QFileDialog dialogue;
    dialogue.setOption(QFileDialog::DontUseNativeDialog);
    auto* liste = dialogue.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(liste, nullptr);
    EXPECT_EQ(liste->model()->headerData(0, Qt::Horizontal).toString().toStdString(), "Nom");
    auto* nouveau = dialogue.findChild<QToolButton*>(QStringLiteral("newFolderButton"));
    ASSERT_NE(nouveau, nullptr);
    EXPECT_EQ(nouveau->toolTip().toStdString(), "Créer un nouveau dossier");
    QDialogButtonBox boutons(QDialogButtonBox::Cancel);
    EXPECT_EQ(boutons.button(QDialogButtonBox::Cancel)->text().toStdString(), "Annuler");
}

// Tooltips come 50 ms after the mouse stops, also over a control with a style sheet, and stay
// 3 s unless the control asks for its own time.
TEST(Application, TooltipsComeAfter50MsAndStayThreeSeconds) {
    QWidget fenetre;
    auto* touche = new QToolButton(&fenetre);
    touche->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    touche->setToolTip(QStringLiteral("Préférences"));
    fenetre.show();
    // Activation hides any tooltip: let it come first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
    for (const QStyle* s : {QApplication::style(), touche->style()}) {
        EXPECT_EQ(s->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, touche), 50);
        EXPECT_EQ(s->styleHint(QStyle::SH_ToolTip_FallAsleepDelay, nullptr, touche), 3000);
    }

    // Qt's own time for so short a text is 10 s: hidden well before that, not before 3 s (the
    // timer may fire up to 5 % early).
    QElapsedTimer horloge;
    horloge.start();
    QHelpEvent bulle(QEvent::ToolTip, QPoint(5, 5), touche->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(touche, &bulle);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), "Préférences");
    while (QToolTip::isVisible() && horloge.elapsed() < 9000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_GE(horloge.elapsed(), 2850);

    // A control without a tooltip of its own gets none.
    touche->setToolTip(QString());
    QHelpEvent autre(QEvent::ToolTip, QPoint(5, 5), touche->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(touche, &autre);
    EXPECT_FALSE(QToolTip::isVisible());
}
