#include "video/VideoChannel.h"

VideoChannel::VideoChannel() = default;
VideoChannel::~VideoChannel() = default;

void VideoChannel::SetNotify(MessageTarget*, unsigned) {}
void VideoChannel::ListenVideo(int) {}
void VideoChannel::ConnectVideo(const std::string&, int) {}
void VideoChannel::DisconnectVideo() {}
void VideoChannel::StopListening() {}
void VideoChannel::OnSocketEvent(WParam, LParam) {}
void VideoChannel::PauseVideo() {}
void VideoChannel::ResumeVideo() {}
void VideoChannel::UpdateQuality() {}
int VideoChannel::IsActive() const { return 0; }
