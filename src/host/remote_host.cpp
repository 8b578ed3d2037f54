// The calling task's remote host, kept in its host variable block.
#include "host/remote_host.h"

#include "host/host_utils.h"
#include "host/task_vars.h"

namespace zolt {

RemoteHost* remote_host() { return get_server_side_task_vars().remote; }

RemoteHost* remote_host_for(const std::string& path) {
  RemoteHost* r = remote_host();
  if (r == nullptr) return nullptr;
  const std::string& own = private_temp_folder();
  // Every path starts with an empty prefix, so without the emptiness test an unset folder would
  // keep all files at the server.
  if (!own.empty() && path.starts_with(own)) return nullptr;
  return r;
}

void set_remote_host(RemoteHost* host, const ClientSettings* client) {
  HostTaskVars& v = get_server_side_task_vars();
  v.remote = host;
  // The settings are copied, so the caller's may go; the host is only pointed to and must outlive
  // its installation.
  if (client)
    v.client = std::make_shared<ClientSettings>(*client);
  else
    v.client.reset();
}

const ClientSettings* client_settings() { return get_server_side_task_vars().client.get(); }

}  // namespace zolt
