/*
 * Checks the console sink by pointing standard error at a file while lines are logged, then
 * reading that file. A line logged after the sink's removal must not show up.
 */
#include "platform/console_log.hpp"

#include "tests/platform/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

TEST(ConsoleLog, WritesEachLineToStderrWithItsLevel) {
    testing::TempDir dir;
    const auto file = dir / "stderr.txt";

    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(saved, 0);
    ASSERT_GE(out, 0);
    dup2(out, STDERR_FILENO);
    close(out);

    engine::Log log;
    const auto id = addConsoleSink(log);
    // The braces and the percent sign must come out as they are, not be taken for formatting.
    log.info("level loaded {} 100%");
    log.error("mission file missing");
    log.removeSink(id);
    log.info("after removal");

    // Flushed before standard error is restored, so buffered text still lands in the file.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);

    const std::string text = testing::readFile(file);
    EXPECT_NE(text.find("[info] level loaded {} 100%\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[error] mission file missing\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("after removal"), std::string::npos) << text;
}

}  // namespace
}  // namespace platform
