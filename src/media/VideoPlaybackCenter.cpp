#include "media/VideoPlaybackCenter.h"

namespace quillory {

void VideoPlaybackCenter::setLive(const QUuid& id) {
    if (liveID_ == id) return;
    liveID_ = id;
    emit liveIDChanged();
}

void VideoPlaybackCenter::stop() {
    if (!liveID_) return;
    liveID_.reset();
    emit liveIDChanged();
}

}  // namespace quillory
