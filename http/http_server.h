#pragma once

// Starts the HTTP download worker on HTTP_PORT and detaches it.
void StartHttpServer();

// Asks the HTTP worker to stop after the connection it is serving.
void StopHttpServer();
