// The compiled part of asio, its TLS layer and Beast, built once for every unit that speaks
// over sockets (zq_asio sets BOOST_ASIO_SEPARATE_COMPILATION and BOOST_BEAST_SEPARATE_COMPILATION,
// so those units only declare it): each of them compiles tens of seconds faster.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
