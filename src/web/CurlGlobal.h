// Process-wide libcurl set-up.
#pragma once

namespace sorvane::web {

// Runs curl_global_init on construction and curl_global_cleanup on destruction. libcurl
// counts them, so several may exist at once, and with the libcurl of Debian 12 (7.88,
// "threadsafe" feature) they may be made and destroyed while other threads run. One must
// outlive every HttpRequest and download; each TransferWorker holds one of its own. A
// program that forgets it still works (libcurl then initialises itself on the first
// request), but the libraries libcurl uses are then never cleaned up.
class CurlGlobal
{
public:
    CurlGlobal();
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal &) = delete;
    CurlGlobal &operator=(const CurlGlobal &) = delete;

    // False when libcurl could not be initialised; every request then fails.
    bool ok() const { return m_ok; }

private:
    bool m_ok;
};

} // namespace sorvane::web
