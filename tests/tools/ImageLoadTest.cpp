// The image reader checks the size of the image it decodes. A file is read
// once, so a file that changes while it is read (here a pipe whose writer
// sends a second, other image to a second reader) cannot pass the size check
// with one image and be decoded as another.
#include "decode/StbImageLoad.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string pgm(int width, int height) {
    return "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
           std::string(std::size_t(width) * std::size_t(height), '\x80');
}

// Writes `first` to the first reader of the pipe, then `second` to a second
// reader if one opens it within a second.
void serve(const std::string& fifo, const std::string& first, const std::string& second) {
    for (const std::string* data : {&first, &second}) {
        int fd = -1;
        for (int tries = 0; tries < 100 && fd < 0; ++tries) {
            fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0 && errno == ENXIO) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            else if (fd < 0) return;
        }
        if (fd < 0) return;
        fcntl(fd, F_SETFL, 0); // blocking from here, so that the whole image goes
        for (std::size_t done = 0; done < data->size();) {
            const ssize_t n = write(fd, data->data() + done, data->size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        close(fd);
    }
}

TEST(ImageLoad, DecodesTheImageWhoseSizeItChecked) {
    tooltest::ScratchDir scratch;
    const std::string fifo = scratch.path("frame.pgm");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer(serve, fifo, pgm(10, 10), pgm(70000, 1));
    std::string error;
    const auto image = decodetool::loadImage(fifo, error);
    writer.join();
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 10u);
    EXPECT_EQ(image->height, 10u);
}

} // namespace
