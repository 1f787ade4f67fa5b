#include "core/UHTTPDownload.h"

#include "tests/HttpTestServer.h"

#include <gtest/gtest.h>

TEST(ProxyText, HostAndPortOfTheFirstEntryWithoutSchemeAccountOrPath) {
    const struct {
        const char* text;
        const char* host;
        int port;
    } cases[] = {
        {"http=proxy.example:8080 https=other:443", "proxy.example", 8080},
        {"proxy.example", "proxy.example", 80},
        {"proxy.example:http", "proxy.example", 80},
        {"http://user:secret@proxy.example:3128/", "proxy.example", 3128},
        {"proxy.example:99999", "proxy.example", 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QString host;
        int port = 0;
        EXPECT_TRUE(ParseProxyText(QString::fromLatin1(c.text), host, port));
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
    }
    QString host;
    int port = 0;
    EXPECT_FALSE(ParseProxyText(QString(), host, port));
    EXPECT_EQ(ProxyPortFromText(QStringLiteral(" 8080 ")), 8080);
    EXPECT_EQ(ProxyPortFromText(QStringLiteral("eighty")), 80);
}

TEST(HTTPDownload, ThePercentIsRoundedAndANamedFileTakesTheBody) {
    const QByteArray body(3000, 'z');
    HttpTestServer server([&](const HttpTestServer::Request&) { return HttpTestServer::Reply{200, body}; });
    THTTPDownload download(nullptr);
    ASSERT_TRUE(download.Available());
    int percentAtFirstPacket = -1;
    download.OnPacketRecieved = [&] {
        if (percentAtFirstPacket < 0)
            percentAtFirstPacket = download.BytesPercent();
    };
    download.URL = server.Url("/x");
    ASSERT_TRUE(download.Execute());
    EXPECT_EQ(download.DownloadFileStr(), body);
    EXPECT_EQ(download.BytesPercent(), 100);
    EXPECT_GT(percentAtFirstPacket, 0);
    EXPECT_TRUE(download.FailureText().isEmpty());
}
