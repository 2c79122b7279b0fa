#pragma once
// The user's hand on the file chooser, Qt's own modal file window: the
// next one that stands while the hand lives is answered with a file, its
// whole path typed into the chooser's name field and its accept button
// ("打开", "保存") clicked.

#include <filesystem>
#include <memory>
#include <string>

class QTimer;

namespace testkit::tour {

class FileChooserHand {
public:
    explicit FileChooserHand(std::filesystem::path file);
    ~FileChooserHand();
    FileChooserHand(const FileChooserHand&) = delete;
    FileChooserHand& operator=(const FileChooserHand&) = delete;

    // Whether a chooser stood and was answered.
    bool answered() const { return answered_; }
    // Why the chooser that stood could not be answered (it was then
    // cancelled with Escape); empty when it was, or none stood.
    const std::string& failure() const { return failure_; }

private:
    void look();

    std::filesystem::path file_;
    int clicksIntoField_ = 0;
    bool answered_ = false;
    std::string failure_;
    std::unique_ptr<QTimer> timer_;
};

}  // namespace testkit::tour
