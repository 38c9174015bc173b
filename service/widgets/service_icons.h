#pragma once
// The small pictures of the update notice and the feedback window, drawn in code so the windows need
// no image files.

#include <QIcon>
#include <QPixmap>

namespace ostrel::service::detail {

// An envelope with a green download arrow, for windows when the application has no icon of its own.
QPixmap NoticePicture(int size);
// A cross, for the notice's close button.
QIcon CloseIcon();
// Faces for the "I like it!" and "I dislike it!" choices.
QPixmap LikePicture(int size);
QPixmap DislikePicture(int size);
// A speech bubble, for the "Send" button.
QIcon FeedbackIcon();

}  // namespace ostrel::service::detail
