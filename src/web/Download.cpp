/*
 * Fetches an http or https address in one blocking libcurl transfer on a fresh easy handle and
 * returns the body; other addresses give nothing.
 */
#include "web/Download.h"

#include "web/Curl.h"

namespace sorvane::web {

std::optional<std::string> download(std::string_view url)
{
    if (!detail::isWebUrl(url))
        return std::nullopt;
    const detail::EasyHandle easy(curl_easy_init());
    return detail::downloadedBody(detail::perform(easy.get(), detail::downloadGet(std::string(url))));
}

} // namespace sorvane::web
