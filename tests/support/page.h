// JavaScript evaluated in a page of the real engine, waiting for its answer with a deadline.
#pragma once

#include <QWebEnginePage>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace testsupport {

using namespace std::chrono_literals;

// The value of `expression` in the page, through JSON (null for undefined). Throws
// std::runtime_error when no answer comes in time.
nlohmann::json evaluate(QWebEnginePage& page, const std::string& expression,
                        std::chrono::milliseconds timeout = 10s);

// Runs `asyncBody` as the body of an async function in the page and returns its result. It runs
// in an inline module script, so that import() resolves against the page as in the page's own
// scripts. Throws std::runtime_error with the rejection's text, or when no answer comes in time.
nlohmann::json runInPage(QWebEnginePage& page, const std::string& asyncBody,
                         std::chrono::milliseconds timeout = 10s);

}  // namespace testsupport
