#include <QTest>
class LinkIntegrationTest : public QObject
{
    Q_OBJECT
};
QTEST_GUILESS_MAIN(LinkIntegrationTest)
#include "tst_link_integration.moc"
