// The socket of lircd (the Linux infrared daemon) as the lirc source reads
// it: a Unix stream socket, connected once and read without blocking.
#pragma once

#include <cstddef>
#include <string>

// Connects to the socket at `path`; -1 with a message.
int HostLircConnect(const std::string& path, std::string& error);
void HostLircClose(int handle);
// Bytes read now (0: none waiting), -1 when lircd is gone.
long HostLircRead(int handle, char* buf, size_t n);
