// Building a form from a template against building the same widget tree by
// hand, and connecting a form's call handlers against connecting the same
// signals directly. Prints each time and the ratio to its bare baseline;
// run offscreen: QT_QPA_PLATFORM=offscreen bench_metagui_objects
#include "objectguihelper/objectguihelper.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include "log.h"
#include "objectbasetemplate.h"
#include "systemutils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// formText() and buildByHand() both loop over these two counts, so the template and the hand-built
// tree keep the same shape. The labels passed to report() spell out 201 and 500 as text and do not
// follow a change made here.
const int frames = 20;
const int buttonsPerFrame = 9; // 1 + 20 + 180 = 201 objects
// report() divides by this, so any total handed to it must cover exactly this many repetitions.
const int rounds = 30;
const int handlers = 500;

class BenchFrame : public ObjectWidget
{
public:
    explicit BenchFrame(const ObjectPropertyList &properties)
    {
        // The frame exists before setProperties() runs, so getWidget() already answers during that
        // call.
        frame = new QFrame();
        layout = new QVBoxLayout(frame);
        setProperties(properties);
    }
    // QPointer turns null if the frame was already destroyed, for instance by its parent widget,
    // and the delete then does nothing. The layout goes with the frame that owns it.
    ~BenchFrame() override { delete frame.data(); }
    QWidget *getWidget() const override { return frame.data(); }
    QLayout *getLayout() const override { return layout.data(); }
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override
    {
        if (childObjectWidget)
            childObjectWidget->setParentWidget(frame);
        // Adding to the installed layout also makes the frame the widget's Qt parent.
        if (childWidget)
            layout->addWidget(childWidget);
    }

private:
    QPointer<QFrame> frame;
    QPointer<QVBoxLayout> layout;
};

class BenchButton : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BenchButton(const ObjectPropertyList &properties)
    {
        button = new QPushButton(QStringLiteral("button"));
        // Forwards signal to signal and drops the button's checked argument, which gives the
        // object the clicked() signature that main() connects by text.
        connect(button.data(), &QPushButton::clicked, this, &BenchButton::clicked);
        setProperties(properties);
    }
    ~BenchButton() override { delete button.data(); }
    QWidget *getWidget() const override { return button.data(); }

signals:
    void clicked();

private:
    QPointer<QPushButton> button;
};

template<class T>
class BenchCreator : public ObjectWidgetCreator
{
public:
    // The name must equal the class attribute that formText() writes for T.
    explicit BenchCreator(const QString &name) { objectClass = name; }
    ObjectBase *construct(const ObjectPropertyList &properties) override { return new T(properties); }
};

// Button names carry both indexes, so b3_7 is button 7 inside frame f3. main() rebuilds these
// names to find its senders.
QString formText()
{
    QString text = QStringLiteral("<gui version=\"0.1\"><widget class=\"benchFrame\" name=\"form\">");
    for (int f = 0; f < frames; ++f) {
        text += QStringLiteral("<widget class=\"benchFrame\" name=\"f%1\">").arg(f);
        for (int b = 0; b < buttonsPerFrame; ++b)
            text += QStringLiteral("<widget class=\"benchButton\" name=\"b%1_%2\"/>").arg(f).arg(b);
        text += QStringLiteral("</widget>");
    }
    return text + QStringLiteral("</widget></gui>");
}

void buildByHand()
{
    auto *root = new QFrame();
    auto *rootLayout = new QVBoxLayout(root);
    for (int f = 0; f < frames; ++f) {
        auto *frame = new QFrame();
        auto *layout = new QVBoxLayout(frame);
        for (int b = 0; b < buttonsPerFrame; ++b)
            layout->addWidget(new QPushButton(QStringLiteral("button")));
        rootLayout->addWidget(frame);
    }
    // Deleting the root takes the whole tree with it, and the time counts because the template run
    // deletes its form too.
    delete root;
}

// Returns the total over all rounds, not the time of one.
qint64 timeIt(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        work();
    return timer.nsecsElapsed();
}

// Takes totals in nanoseconds and prints milliseconds per round: 60,000,000 over 30 rounds shows
// as 2.000. A zero baseline prints ratio 0.
void report(const char *what, qint64 measured, qint64 baseline)
{
    std::printf("%-44s %10.3f ms   baseline %10.3f ms   ratio %6.2f\n", what, measured / 1e6 / rounds,
                baseline / 1e6 / rounds, baseline ? double(measured) / double(baseline) : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    logLevel = 0;
    new SystemUtils();
    createObjectGuiHelper();
    ObjectWidgetCreator::addObjectWidgetCreator(new BenchCreator<BenchFrame>(QStringLiteral("benchFrame")));
    ObjectWidgetCreator::addObjectWidgetCreator(new BenchCreator<BenchButton>(QStringLiteral("benchButton")));

    // Converted once, outside the timed work, so composing the text is not measured.
    const QByteArray plain = formText().toUtf8();
    const qint64 byHand = timeIt(buildByHand);
    int wrong = 0;
    const qint64 fromTemplate = timeIt([&plain, &wrong] {
        ObjectBaseTemplate *root = ObjectBaseTemplate::parseObjectTemplate(plain);
        ObjectWidget *form = ObjectWidgetCreator::createObjectWidget(root, ObjectPropertyList(), nullptr, nullptr, true);
        if (!form)
            ++wrong;
        objectGuiHelper->deleteObject(form);
    });
    report("201-object template, parse + build + delete", fromTemplate, byHand);

    // 500 call handlers connected by the form against 500 direct connects.
    qint64 connecting = 0;
    // Only the two connecting steps add to these sums; building the form, adding handlers and
    // finding senders stay outside the timer.
    qint64 direct = 0;
    for (int i = 0; i < rounds; ++i) {
        ObjectBaseTemplate *root = ObjectBaseTemplate::parseObjectTemplate(plain);
        ObjectWidget *form = ObjectWidgetCreator::createObjectWidget(root, ObjectPropertyList(), nullptr, nullptr, true);
        QList<QObject *> senders;
        for (int h = 0; h < handlers; ++h) {
            // Since 20 and 9 share no factor, callers run through all 180 buttons before
            // repeating. At h = 200 the caller is b0_2 and the frame below is f2; h = 0, 180 and
            // 360 all give b0_0 with f0.
            const QString caller = QStringLiteral("b%1_%2").arg(h % frames).arg(h % buttonsPerFrame);
            form->addCallHandler(QStringLiteral("clicked()"), caller, QStringLiteral("widgetsChanged()"),
                                 QStringLiteral("f%1").arg(h / buttonsPerFrame % frames));
            // Looked up beforehand so that the direct loop times connecting alone. A missing
            // button counts once per handler: b0_0 would add 3 each round.
            senders.append(form->findObjectInChildObjects(caller));
            if (!senders.last())
                ++wrong;
        }
        QElapsedTimer timer;
        timer.start();
        form->connectCallHandlers(false);
        connecting += timer.nsecsElapsed();
        timer.restart();
        for (int h = 0; h < handlers; ++h)
            QObject::connect(senders.at(h), SIGNAL(clicked()), form, SIGNAL(widgetsChanged()), Qt::DirectConnection);
        direct += timer.nsecsElapsed();
        objectGuiHelper->deleteObject(form);
    }
    report("500 call handlers, connectCallHandlers", connecting, direct);
    std::printf("forms not built or buttons not found: %d\n", wrong);
    // The exit code depends on the count of failures from both measurements, never on the times.
    return wrong == 0 ? 0 : 1;
}

#include "bench_metagui_objects.moc"
