// The forwarded host operations: plain entry points that the host layer
// reaches (through its RemoteHost, remote_host.h) for a task that runs in a
// server. Each finds the calling thread's task and forwards to the server
// task's operation, which asks the client; without a server task each
// answers its fixed default at once.
#pragma once

#include <cstdint>
#include <string>

#include "host/remote_host.h"

namespace zolt {

void remote_get_initial_paths();
int remote_execute_external(const uint8_t* first, const uint8_t* second, const char* name, uint8_t* result,
                            int64_t max);
int32_t remote_exec_cmd(const char* command, uint8_t* output, int64_t size, int flag);
int remote_read_ws(const char* name, uint64_t size, uint8_t* data);
int64_t remote_size_ws(const char* name);
int remote_write_ws(const char* name, uint64_t size, const uint8_t* data);
int remote_delete_ws(const char* name);
int remote_opendir(const char* name);
int remote_get_next_ws(char* name, const char* first);
void remote_closedir();
void remote_error_text(char* text, int size);
int remote_quadlib(const char* name, unsigned char flag, uint8_t* result, int64_t max);
int32_t remote_create(const char* name, int mode);
int32_t remote_open(const char* name, int first, int second);
int32_t remote_close(int32_t descriptor);
int32_t remote_remove(const char* name);
int64_t remote_lseek(int32_t descriptor, int64_t offset, int whence);
int64_t remote_read(int32_t descriptor, uint8_t* data, int64_t count);
int64_t remote_write(int32_t descriptor, const uint8_t* data, int64_t count);
int32_t remote_rename(const char* old_name, const char* new_name);
int remote_resize(int32_t descriptor, int64_t first, int64_t second);
// A file's type and creator codes (each 0 or 4 characters; 20 for another
// length), the codes read back (the 20 bytes of type information and the
// two lengths; 4 for an area of 99 bytes or less), and a lock (68 with the
// client's message in `message`).
int remote_ntype(const char* name, const uint8_t* type, int type_length, const uint8_t* creator, int creator_length);
int remote_nreadtype(const char* name, uint8_t* info, int32_t* first, int32_t* second, int64_t size);
int remote_lock(int32_t descriptor, int type, int32_t start, int32_t length, int flag, char* message, int size);
int remote_read_seq(uint64_t count, uint8_t* data);
int remote_write_seq(uint64_t count, const uint8_t* data);
int remote_close_seq();
int remote_discard_seq();
int remote_create_seq(const char* name);
int remote_open_seq(const char* name);
// 1 when the client connected through the name "localhost".
int is_local_server();
// The client's directory separator.
char get_client_dirsep_char();

// The host layer's way to these entry points.
RemoteHost& forwarded_host();

}  // namespace zolt
