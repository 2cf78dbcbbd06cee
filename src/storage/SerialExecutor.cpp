#include "storage/SerialExecutor.h"

#include <QMetaObject>

namespace quillory {

SerialExecutor::SerialExecutor(const QString& threadName) : context_(new QObject) {
    thread_.setObjectName(threadName);
    context_->moveToThread(&thread_);
    thread_.start();
}

SerialExecutor::~SerialExecutor() {
    thread_.quit();
    thread_.wait();
    // The thread has stopped, so its object can go from here; queued jobs go with it.
    delete context_;
}

void SerialExecutor::post(std::function<void()> work) {
    QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

}  // namespace quillory
