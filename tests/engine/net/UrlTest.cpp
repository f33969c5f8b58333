// URLs as libcurl reads them, and which hosts are this machine.

#include "engine/net/Url.h"

#include <gtest/gtest.h>

namespace {

using Engine::Url;

TEST(Url, PartsAndLoopbackAreTheParsedOnes) {
    struct Case {
        const char* text;
        const char* scheme;
        // Null skips the host comparison. The long form of ::1 uses it, so that row fixes only
        // that the address counts as loopback, not how it is spelled after parsing.
        const char* host;
        const char* port;
        bool userInfo;
        bool loopback;
    };
    for (const Case& c : {Case{"http://127.0.0.1:8080/send-event", "http", "127.0.0.1", "8080", false, true},
                          Case{"HTTP://127.200.3.4/", "http", "127.200.3.4", "", false, true},
                          Case{"http://localhost/", "http", "localhost", "", false, true},
                          Case{"http://[::1]:9000/", "http", "[::1]", "9000", false, true},
                          Case{"http://[0:0:0:0:0:0:0:1]/", "http", nullptr, "", false, true},
                          Case{"https://gateway.example.com/v1", "https", "gateway.example.com", "", false, false},
                          Case{"http://127.0.0.1:1@gateway.example/", "http", "gateway.example", "", true, false},
                          Case{"http://localhost:80@host/", "http", "host", "", true, false},
                          Case{"http://[::1]@host/", "http", "host", "", true, false},
                          Case{"http://user@127.0.0.1/", "http", "127.0.0.1", "", true, true},
                          Case{"http://127.0.0.1.example.com/", "http", "127.0.0.1.example.com", "", false, false},
                          Case{"http://localhost.example.com/", "http", "localhost.example.com", "", false, false},
                          Case{"http://128.0.0.1/", "http", "128.0.0.1", "", false, false},
                          Case{"http://[::2]/", "http", "[::2]", "", false, false}}) {
        Url url;
        std::string error;
        // ASSERT stops the test at the first URL that fails to parse, since the fields compared
        // below would mean nothing.
        ASSERT_TRUE(Url::Parse(c.text, url, error)) << c.text << ": " << error;
        EXPECT_EQ(url.scheme, c.scheme) << c.text;
        if (c.host) {
            EXPECT_EQ(url.host, c.host) << c.text;
        }
        EXPECT_EQ(url.port, c.port) << c.text;
        EXPECT_EQ(url.hasUserInfo, c.userInfo) << c.text;
        EXPECT_EQ(url.HostIsLoopback(), c.loopback) << c.text;
    }
}

// Each text breaks one thing: nothing at all, no scheme, a space in the host, an unclosed bracket,
// a port that is not a number, text after the bracket, and a scheme that is not supported.
TEST(Url, TextThatIsNoAbsoluteUrlIsRefusedWithAReason) {
    for (const char* text : {"", "gateway.example.com/send-event", "http://local host/", "http://[::1/",
                             "http://localhost:8080.example/", "http://[::1].example/", "nosuchscheme://host/"}) {
        Url url;
        std::string error;
        EXPECT_FALSE(Url::Parse(text, url, error)) << text;
        // The error text must be filled in as well, so a caller has something to show for the
        // refusal.
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace
