// server: the HTTP server that answers the API and the web pages on the loopback interface.
//
// It has no login, so it answers only the user's own pages: it binds 127.0.0.1 only; it
// answers only requests whose Host header names 127.0.0.1 or localhost with its port (400
// otherwise), so a page elsewhere cannot reach it by pointing its own host name at the
// loopback address; it lets the browser share answers only with the system's own origins (its
// own addresses and the desktop shell's pages, "feltwise://app"); and it refuses (403) any API
// request, and any request that changes anything (POST, PUT, PATCH, DELETE), that a browser
// marks as another site's: an Origin header of any other origin, or a Sec-Fetch-Site other
// than "same-origin" or "none" (except from the desktop shell's pages, which are always of
// another site than the server's address). Requests with neither header (the command-line
// tool, scripts) are served. JSON bodies must be sent as JSON (see http.h), so a form on
// another site cannot post to it either.
//
// Host and Origin are judged on the bytes the client sent (see request_head.h): a repeated
// Host or Origin, an empty Origin, or a NUL or "%" in either answers 400.
//
// Static pages: GET "/" answers the web folder's index.html, GET "/name.html" the page of that
// name directly in the folder (one path segment, even once percent-decoded), and
// GET "/assets/…" its files under assets/, when the web folder exists; otherwise "/" answers
// 404. No path leads out of the folder, through ".." or a link.
//
// Every answer carries the headers of security_headers.h for what it is: the pages their
// content security policy, hashed assets a long cache, API answers and errors no-store, and
// all of them nosniff and a refusal to be framed.
//
// Threading: `listen` blocks the calling thread and serves on a pool of worker threads; `stop`
// may be called from any thread.
#pragma once

#include <memory>
#include <string>

#include "api/app.h"
#include "api/security_headers.h"

namespace feltwise::api {

class HttpServer {
 public:
  // Builds the routes of every endpoint over `app`, which must outlive the server.
  explicit HttpServer(App& app);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds 127.0.0.1 on the app's configured port; false when the port cannot be bound.
  bool bind();
  // Serves until stop(); returns false when serving failed.
  bool listen();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace feltwise::api
