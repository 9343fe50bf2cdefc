/*
 * Hooks a mount operation's two question signals to static handlers that find this object through
 * the signal's user data, and unhooks them in the destructor. The password handler answers only
 * once, with the stored identity and password, and never lets GVfs save it. Any other question is
 * always aborted.
 */
#include "PasswordAnswers.h"

namespace LinuxNet {

PasswordAnswers::PasswordAnswers(GMountOperation* operation, const Identity& identity, const std::string& password)
    : operation_(operation), identity_(identity), password_(password) {
  g_signal_connect(operation_, "ask-password", G_CALLBACK(OnAskPassword), this);
  g_signal_connect(operation_, "ask-question", G_CALLBACK(OnAskQuestion), this);
}

PasswordAnswers::~PasswordAnswers() { g_signal_handlers_disconnect_by_data(operation_, this); }

void PasswordAnswers::OnAskPassword(GMountOperation* operation, const char*, const char*, const char* defaultDomain,
                                    GAskPasswordFlags flags, gpointer data) {
  auto* answers = static_cast<PasswordAnswers*>(data);
  // The first call raises the count to 1 and is answered. A later call means that answer was
  // refused, so sending the same password again is pointless.
  if (++answers->questions_ > 1) {
    g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
    return;
  }
  const Identity& identity = answers->identity_;
  g_mount_operation_set_password_save(operation, G_PASSWORD_SAVE_NEVER);
  // Anonymous login is used only when GVfs says it supports it. Otherwise an anonymous identity is
  // sent as an empty user name with the password.
  if (identity.anonymous && (flags & G_ASK_PASSWORD_ANONYMOUS_SUPPORTED)) {
    g_mount_operation_set_anonymous(operation, TRUE);
  } else {
    g_mount_operation_set_username(operation, identity.anonymous ? "" : identity.user.c_str());
    // An empty domain falls back to the one GVfs proposed.
    g_mount_operation_set_domain(operation, identity.domain.empty() ? defaultDomain : identity.domain.c_str());
    g_mount_operation_set_password(operation, answers->password_.c_str());
  }
  g_mount_operation_reply(operation, G_MOUNT_OPERATION_HANDLED);
}

void PasswordAnswers::OnAskQuestion(GMountOperation* operation, const char*, const char**, gpointer) {
  g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
}

}  // namespace LinuxNet
