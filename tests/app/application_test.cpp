#include "application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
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
