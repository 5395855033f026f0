// The side-bar pictures say what they do and look disabled when they are; the shell and its
// screens carry the suite's window icon.
#include "shell/mainwindow.h"
#include "shell/moduleloader.h"
#include "shell/shellhost.h"

#include "framework/forms/rotigeral.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/pictures.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Pixels of the button darker than mid grey.
int darkPixels(QWidget &w)
{
    const QImage image = w.grab().toImage();
    int n = 0;
    // The comparison adds 1 or 0: black (0) counts, a grey of 128 does not.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 110;
    return n;
}

// A black picture, as the style's own monochrome ones are.
QIcon blackPicture()
{
    QPixmap p(32, 32);
    // A new pixmap has undefined content, so it is cleared before the 20 by 20 square, 400 black
    // pixels, is drawn.
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.fillRect(QRect(6, 6, 20, 20), Qt::black);
    painter.end();
    return QIcon(p);
}

// QIcon has no equality operator, so the tests compare icons by their pixels at one fixed size.
QImage imageOf(const QIcon &icon) { return icon.pixmap(32, 32).toImage(); }

} // namespace

class TstPictures : public QObject {
    Q_OBJECT

private slots:
    void disabledFlatButtonLooksDisabled_data()
    {
        QTest::addColumn<QIcon>("icon");
        QTest::newRow("black picture") << blackPicture();
        QTest::newRow("delivery issue") << kiv::picture(kiv::Picture::DeliveryIssue);
        QTest::newRow("generate cancelled") << kiv::picture(kiv::Picture::GenerateCancelled);
    }
    void disabledFlatButtonLooksDisabled()
    {
        QFETCH(QIcon, icon);
        kiv::TButtonFlat button(QStringLiteral("sbtTeste"));
        button.setIcon(icon);
        button.setIconSize(QSize(32, 32));
        button.setToolButtonStyle(Qt::ToolButtonIconOnly);
        button.resize(44, 40);
        // Both counts come from the same button with the same size and icon, so only the enabled
        // state can make them differ.
        const int enabled = darkPixels(button);
        button.setEnabled(false);
        const int disabled = darkPixels(button);
        // The ratio below means little without enough dark pixels to lose.
        QVERIFY2(enabled > 20, qPrintable(QString::number(enabled)));
        // Less than a quarter may stay dark: of 400 pixels, 99 pass and 100 fail. Multiplying
        // avoids the rounding of an integer division.
        QVERIFY2(disabled * 4 < enabled,
                 qPrintable(QStringLiteral("%1 dark pixels enabled, %2 disabled").arg(enabled).arg(disabled)));
    }

    void everyPictureIsItsOwn()
    {
        // The list is kept by hand: a new picture is checked only once it is added here.
        const kiv::Picture all[] = {kiv::Picture::Refresh,       kiv::Picture::PlanChange,
                                    kiv::Picture::DeliveryIssue, kiv::Picture::DeliveryMaintenance,
                                    kiv::Picture::Generate,      kiv::Picture::GenerateCancelled,
                                    kiv::Picture::Help,          kiv::Picture::Confirm,
                                    kiv::Picture::Cancel,        kiv::Picture::Suite};
        QList<QImage> seen;
        for (kiv::Picture p : all) {
            const QImage image = imageOf(kiv::picture(p));
            // Checked first, since two null images are equal and would be reported as duplicates.
            QVERIFY(!image.isNull());
            // QImage compares content, so each picture is held against all the earlier ones.
            QVERIFY2(!seen.contains(image), "two pictures are the same");
            seen << image;
        }
    }

    void windowsCarryTheSuiteIcon()
    {
        const QImage suite = imageOf(kiv::picture(kiv::Picture::Suite));
        kiv::TfrmRotiGeral form(QStringLiteral("frmTeste"));
        QCOMPARE(imageOf(form.windowIcon()), suite);
        // The loader gets an empty directory, so the window's icon can't come from a module found
        // there. Locals are destroyed in reverse order: the window goes before the host and the
        // loader it was given, and the directory goes last.
        QTemporaryDir modules;
        kiv::shell::ModuleLoader loader(modules.path());
        kiv::shell::ShellHost host(loader, nullptr);
        kiv::shell::MainWindow window(host, loader);
        QCOMPARE(imageOf(window.windowIcon()), suite);
    }
};

QTEST_MAIN(TstPictures)
#include "tst_pictures.moc"
