// The check that keeps a download's redirects on the site it started on.
#include "web/Curl.h"

#include <gtest/gtest.h>

namespace sorvane::web::detail {
namespace {

// Only scheme, host and port decide: a different path or query still matches, scheme and host case
// is ignored and :443 equals the https default. A longer host, a user-info prefix, a URL inside
// the query, another scheme or an empty string never match.
TEST(SameOrigin, SchemeHostAndPortDecide)
{
    struct Case
    {
        const char *a;
        const char *b;
        bool same;
    };
    const Case cases[] = {
        { "https://music.example/subject/1/", "https://music.example/other?x=1", true },
        { "HTTPS://Music.Example/a", "https://music.example:443/b", true }, // case, default port
        { "http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", true },
        { "http://music.example/a", "https://music.example/a", false },
        { "http://127.0.0.1:8080/a", "http://127.0.0.1:8081/a", false },
        { "https://music.example/a", "https://music.example.evil.example/a", false },
        { "https://music.example/a", "https://music.example@evil.example/a", false },
        { "https://music.example/a", "https://evil.example/?https://music.example/", false },
        { "https://music.example/a", "ftp://music.example/a", false },
        { "https://music.example/a", "", false },
        { "", "", false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sameOrigin(c.a, c.b), c.same) << c.a << " vs " << c.b;
        // The same pair reversed, so the check must give one answer whatever the argument order.
        EXPECT_EQ(sameOrigin(c.b, c.a), c.same) << c.b << " vs " << c.a;
    }
}

} // namespace
} // namespace sorvane::web::detail
