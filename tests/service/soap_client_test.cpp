// The leads-service interface over SOAP against loopback peers: what a call puts on the wire,
// what it makes of each reply form, and how a call without a result is reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "support/sandbox_process.h"
#include "support/soap_test_server.h"
#include "support/test_authority.h"
#include "vornleads/service/invocation_registry.h"
#include "vornleads/service/ivornleadsvw.h"

namespace vornleads {
namespace {

using test::SoapTestServer;
using ::testing::StartsWith;

const std::string kSoap = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string kService = "urn:VornLeadsVWIntf-IVornLeadsVW";
const std::string kFailed = "! Falha ao chamar a operação BuscaLeads em URL: ";

std::shared_ptr<IVornLeadsVWDLL> bound(const std::string& url, int receiveTimeoutMs = 0) {
  auto client = std::make_shared<SoapHttpClient>();
  client->setReceiveTimeoutMs(receiveTimeoutMs);
  return GetIVornLeadsVW(false, url, client);
}

// "= result", "fault CODE: text" or "! message" of a call.
template <class Call>
std::string outcome(Call call) {
  try {
    return "= " + call();
  } catch (const SoapFault& error) {
    return "fault " + error.faultCode() + ": " + error.what();
  } catch (const VornError& error) {
    return std::string("! ") + error.what();
  }
}

// The outcome of BuscaLeads at url, the endpoint written URL.
std::string outcomeOf(const std::string& url, int receiveTimeoutMs = 0) {
  std::string text = outcome([&] { return bound(url, receiveTimeoutMs)->BuscaLeads("{}"); });
  const auto at = text.find(url);
  return at == std::string::npos ? text : text.replace(at, url.size(), "URL");
}

std::string envelope(const std::string& body) {
  return "<S:Envelope xmlns:S=\"" + kSoap +
         "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><S:Body>" +
         body + "</S:Body></S:Envelope>";
}

std::string response(const std::string& result, const std::string& head = "<return>") {
  return "<NS1:BuscaLeadsResponse xmlns:NS1=\"" + kService + "\">" + head + result +
         (head == "<return>" ? "</return>" : "") + "</NS1:BuscaLeadsResponse>";
}

// The text compressed as Content-Encoding gzip or deflate (the zlib format) carry it.
std::string compressed(const std::string& text, bool gzip) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// An environment variable set for one scope.
struct ScopedEnv {
  ScopedEnv(const char* name, const std::string& value) : name(name) {
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { unsetenv(name); }
  ScopedEnv(const ScopedEnv&) = delete;
  const char* const name;
};

std::string fault(const std::string& inside) {
  return envelope("<S:Fault><faultcode>S:Server</faultcode>" + inside + "</S:Fault>");
}

TEST(SoapClient, EachReplyFormReadsAsExpected) {
  const std::string joao = R"({"Nome":"João da Conceição"})";
  const std::string latin1 = envelope(response("{\"Nome\":\"Jo\xE3o da Concei\xE7\xE3o\"}"));
  std::string chain = "<v id=\"17\">{}</v>";  // seventeen steps: taken for a circle
  for (int id = 1; id < 17; ++id) {
    chain += "<r id=\"" + std::to_string(id) + "\" href=\"#" + std::to_string(id + 1) + "\"/>";
  }
  const auto leadsNowhere = [](const std::string& href) {
    return "o resultado da resposta SOAP remete a \"" + href +
           "\", que não leva a um elemento da resposta";
  };
  const std::string notSoap = "a resposta não é um envelope SOAP";
  const std::string notAChar = ", que não é um caractere admitido pelo XML";
  const std::string xml = "text/xml", ref = "<return href=\"#1\"/>";
  const auto declared = [](const std::string& encoding, const std::string& rest) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>" + rest;
  };
  const auto typed = [](const std::string& attributes, const std::string& content) {
    return envelope(response("", "<return " + attributes + ">" + content + "</return>"));
  };
  const std::string notText = kFailed + "o resultado não é um texto (tipo encontrado: ";
  const std::string soapXml =
      "application/soap+xml; charset=utf-8";  // never compressed by the peer
  constexpr std::size_t kLimit = 4096;
  const std::string oversized = envelope(response(std::string(kLimit, 'x')));
  struct Row {
    int status;
    std::string contentType, body, outcome;
    std::string coding = "";  // Content-Encoding of the body as given
  };
  // clang-format off
  const Row rows[] = {
      {200, "text/xml; charset=utf-8", envelope(response(joao)), "= " + joao},
      {200, "text/xml; charset=ISO-8859-1", latin1, "= " + joao},
      {200, "text/xml; charset=utf-8", latin1, kFailed + "a resposta não pôde ser lida: bytes "
       "inválidos para a codificação UTF-8 na posição " + std::to_string(latin1.find('\xE3'))},
      // Labels that disagree: UTF-8 bytes settle it, other bytes name both labels.
      {200, "text/xml; charset=ISO-8859-1", declared("utf-8", envelope(response(joao))), "= " + joao},
      {200, xml, "\xEF\xBB\xBF" + declared("ISO-8859-1", envelope(response(joao))), "= " + joao},
      {200, "text/xml; charset=utf-8", declared("windows-1252", latin1), kFailed + "a resposta não pôde "
       "ser lida: as codificações indicadas se contradizem: utf-8 (Content-Type) e windows-1252 (declaração XML)"},
      // Only a string is a result.
      {200, xml, typed("xsi:type=\"xsd:string\"", "{}"), "= {}"},
      {200, xml, typed("xsi:type=\"SOAP-ENC:string\" xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"", "{}"), "= {}"},
      {200, xml, typed("xsi:type=\"xsd:base64Binary\"", "e30="), notText + "xsd:base64Binary)"},
      {200, xml, typed("xsi:nil=\"true\"", ""), notText + "xsi:nil=\"true\")"},
      {200, xml, typed("xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[1]\"",
       "<item xsi:type=\"xsd:string\">{}</item>"), notText + "SOAP-ENC:Array)"},
      {200, xml, typed("", "<Status>0</Status>"), notText + "<Status>)"},
      {200, xml, envelope(response("", "<return href=\"#1\"/>") + "<v id=\"1\" xsi:type=\"xsd:int\">7</v>"),
       notText + "xsd:int)"},
      // Compressed, by the peer's HTTP library (text/xml) or as given here; too large, even so.
      {200, soapXml, compressed(envelope(response(joao)), true), "= " + joao, "gzip"},
      {200, soapXml, compressed(envelope(response(joao)), false), "= " + joao, "deflate"},
      {200, soapXml, envelope(response(joao)), kFailed + "a resposta veio com a codificação de conteúdo "
       "\"compress\", que não pôde ser lida (Unrecognized content encoding type. libcurl understands "
       "deflate, gzip, br, zstd content encodings.)", "compress"},
      {200, soapXml, oversized, kFailed + "a resposta passou do limite de 4096 bytes (max-reply-bytes)"},
      {200, soapXml, compressed(oversized, true), kFailed + "a resposta passou do limite de 4096 bytes "
       "(max-reply-bytes)", "gzip"},
      // Default namespace, header, comment, CDATA and a second child.
      {200, xml, "<?xml version=\"1.0\"?>\n<soap:Envelope xmlns:soap=\"" + kSoap + "\">\n"
       "  <soap:Header><h:x xmlns:h=\"urn:h\">ignored</h:x></soap:Header>\n"
       "  <soap:Body>\n    <QualquerNome xmlns=\"urn:m\">\n      <!-- a comment -->\n"
       "      <resultado>{\"a\":<![CDATA[\"<b>\"]]>}</resultado>\n      <outro>no</outro>\n"
       "    </QualquerNome>\n  </soap:Body>\n</soap:Envelope>\n", "= {\"a\":\"<b>\"}"},
      {200, xml, envelope(response("{&quot;N&quot;:&quot;Jo&#xE3;o &#231; &#xA9;&#x1F600;&#x10FFFF; &amp;&quot;}")),
       "= {\"N\":\"João ç ©😀\xF4\x8F\xBF\xBF &\"}"},
      // Multi-references: after the response, before it and chained, every Body entry with an id.
      {200, xml, envelope(response("", "<BuscaLeadsReturn href=\"#id0\"/>") +
       "<multiRef id=\"id0\" xsi:type=\"xsd:string\">" + joao + "</multiRef>"), "= " + joao},
      {200, xml, envelope("<v id=\"2\">{}</v><r id=\"1\" href=\"#2\"/>" + response("", ref)), "= {}"},
      {200, xml, envelope("<NS1:BuscaLeadsResponse id=\"r\" xmlns:NS1=\"" + kService + "\">" + ref +
       "</NS1:BuscaLeadsResponse><v id=\"1\">{}</v>"), "= {}"},
      {200, xml, envelope(response("", ref) + "<v id=\"2\">{}</v>"), kFailed + leadsNowhere("#1")},
      {200, xml, envelope(response("", ref) + "<a id=\"1\" href=\"#2\"/><b id=\"2\" href=\"#1\"/>"),
       kFailed + leadsNowhere("#1")},
      {200, xml, envelope(response("", ref) + chain), kFailed + leadsNowhere("#1")},
      {200, xml, envelope(response("", "<return href=\"x#1\"/>") + "<v id=\"1\">{}</v>"),
       kFailed + leadsNowhere("x#1")},
      {200, xml, envelope(response("{\"a\":\"&#xD800;\"}")), kFailed + "a resposta traz a referência &#xD800;" + notAChar},
      {200, xml, envelope(response("<![CDATA[&#0;]]>{\"a\":\"x&#0;y\"}")),
       kFailed + "a resposta traz a referência &#0;" + notAChar},
      {200, xml, "{\"Status\":{\"Codigo\":0}}", kFailed + "a resposta não é um XML válido"},
      {200, xml, "", kFailed + "a resposta está vazia"},
      {200, "text/html", "<html><body>Service Unavailable</body></html>", kFailed + notSoap},
      {200, xml, "<x:Envelope xmlns:x=\"urn:other\"><x:Body><r><v>1</v></r></x:Body></x:Envelope>",
       kFailed + notSoap},
      {200, xml, envelope("<BuscaLeadsResponse/>"), kFailed + "a resposta SOAP não traz o resultado da operação"},
      {200, xml, "<?xml version=\"1.0\"?><!DOCTYPE S:Envelope [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
       envelope("<r><v>&x;</v></r>"), kFailed + "a resposta traz uma declaração DOCTYPE, que não é aceita"},
      {500, xml, fault("<faultstring>Access violation at 0042 &amp; more</faultstring>"),
       "fault S:Server: Access violation at 0042 & more"},
      {200, "text/xml; charset=windows-1252", fault("<faultstring>DN inv\xE1lido</faultstring>"),
       "fault S:Server: DN inválido"},
      {500, xml, fault(""), "fault S:Server: " + kFailed.substr(2) + "falha SOAP sem descrição (S:Server)"},
      {500, "text/plain", "Internal Server Error", kFailed + "o servidor respondeu HTTP 500"},
      {500, xml, envelope(response("{}")), kFailed + "o servidor respondeu HTTP 500"},
      {404, xml, envelope(response("{}")), kFailed + "o servidor respondeu HTTP 404"}};
  // clang-format on
  SoapTestServer server;
  const ScopedEnv limit("VORNLEADS_MAX_REPLY_BYTES", std::to_string(kLimit));
  for (const Row& row : rows) {
    server.answer([&row](const httplib::Request&, httplib::Response& answer) {
      answer.status = row.status;
      answer.set_content(row.body, row.contentType.c_str());
      if (!row.coding.empty()) answer.set_header("Content-Encoding", row.coding);
    });
    EXPECT_EQ(outcomeOf(server.url()), row.outcome) << row.body.substr(0, 300);
  }
  EXPECT_EQ(server.lastRequest().headers.find("Accept-Encoding")->second, "gzip, deflate");
}

TEST(SoapClient, WhatACallPutsOnTheWire) {
  SoapTestServer server;  // answers with the SOAPAction and the parameter it received
  server.answer([](const httplib::Request& request, httplib::Response& response) {
    const std::string received =
        request.get_header_value("SOAPAction") + " " + test::parametrosOf(request.body);
    response.set_content(test::soapReply("X", received), "text/xml");
  });
  const auto service = bound(server.url());
  const std::string action = "\"" + kService + "#";
  EXPECT_EQ(service->BuscaLeadsStatus("{\"DN\":[\"123\"],\"Status\":1}"),
            action + "BuscaLeadsStatus\" {\"DN\":[\"123\"],\"Status\":1}");
  const auto request = server.lastRequest();
  EXPECT_EQ(request.path, "/soap/IVornLeadsVW");
  EXPECT_EQ(request.body,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
            "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
            "<NS1:BuscaLeadsStatus xmlns:NS1=\"urn:VornLeadsVWIntf-IVornLeadsVW\">"
            "<Parametros xsi:type=\"xsd:string\">{\"DN\":[\"123\"],\"Status\":1}</Parametros>"
            "</NS1:BuscaLeadsStatus></SOAP-ENV:Body></SOAP-ENV:Envelope>");
  EXPECT_EQ(request.headers.count("SOAPAction"), 1u);
  EXPECT_EQ(request.headers.find("Content-Type")->second, "text/xml; charset=utf-8");
  EXPECT_EQ(request.headers.count("Expect"), 0u);

  // Markup and non-ASCII text cross escaped; an empty request is an empty parameter.
  const std::string json =
      "{\"Nome\":\"João & Conceição <Ltda> \\\"ME\\\" 'x'\",\"Obs\":\"a]]>b\\r\\nç€😀\"}";
  EXPECT_EQ(service->BuscaLeads(json), action + "BuscaLeads\" " + json);
  EXPECT_NE(server.lastRequest().body.find(
                "<Parametros xsi:type=\"xsd:string\">{\"Nome\":\"João &amp; Conceição "
                "&lt;Ltda&gt; \\\"ME\\\" 'x'\",\"Obs\":\"a]]&gt;b\\r\\nç€😀\"}</Parametros>"),
            std::string::npos);
  EXPECT_EQ(service->BuscaLeads(""), action + "BuscaLeads\" ");
  EXPECT_NE(server.lastRequest().body.find("<Parametros xsi:type=\"xsd:string\"></Parametros>"),
            std::string::npos);
}

// A call that brings no result says why, naming the operation and the endpoint (never its
// credentials). The receive time-out bounds each wait, not the whole reply.
TEST(SoapClient, CallsWithoutAResult) {
  SoapTestServer slow, trickling;  // one answers after 100 ms, the other 40 bytes every 100 ms
  slow.answer([](const httplib::Request&, httplib::Response& response) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    response.set_content(test::soapReply("BuscaLeads", "{}"), "text/xml");
  });
  const std::string reply = test::soapReply("BuscaLeads", "{\"lento\":true}");
  trickling.answer([reply](const httplib::Request&, httplib::Response& response) {
    // Not a text/ type, which the peer's library would compress and so hold back until the end.
    response.set_chunked_content_provider(
        "application/soap+xml", [reply](size_t at, httplib::DataSink& sink) {
          if (at >= reply.size()) return sink.done(), true;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          return sink.write(reply.data() + at, std::min<size_t>(reply.size() - at, 40));
        });
  });
  SoapTestServer endless;  // a reply that never ends, cut at the reply limit
  endless.answer([](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/xml", [](size_t at, httplib::DataSink& sink) {
      static const std::string block(64 * 1024, 'x');
      return at < (std::size_t{1} << 30) && sink.write(block.data(), block.size());
    });
  });
  test::DroppingServer dropping;
  const auto refusing = test::refusingUrl(), tls = "https" + slow.url().substr(4);
  const auto refusingProxy = refusing.substr(0, refusing.find('/', 7));
  struct Row {
    std::string url;
    int receiveTimeoutMs;
    std::string outcome;
    std::string proxy = "", noProxy = "";
  };
  // clang-format off
  const Row rows[] = {
      {slow.url(), 0, "= {}"}, {slow.url(), 1000, "= {}"}, {trickling.url(), 300, "= {\"lento\":true}"},
      {slow.url(), 1, kFailed + "sem resposta do serviço em 1 ms"},
      {refusing, 0, kFailed + "conexão recusada"},
      {dropping.url(), 0, kFailed + "a conexão foi encerrada antes da resposta completa"},
      {"http://nonexistent.invalid:8080/soap", 0, kFailed + "servidor não encontrado"},
      {"htp://x", 0, kFailed + "endereço inválido"},
      {"http://operador:s3gr3d0@" + refusing.substr(7), 0,
       "! Falha ao chamar a operação BuscaLeads em " + refusing + ": conexão recusada"},
      {endless.url(), 0, kFailed + "a resposta passou do limite de 65536 bytes (max-reply-bytes)"},
      // A proxy that cannot be reached is named, never the endpoint's failure; no_proxy bypasses it.
      {slow.url(), 0, kFailed + "o proxy " + refusingProxy + " recusou a conexão", refusingProxy},
      {slow.url(), 0, kFailed + "o proxy http://proxy.invalid:3128 não foi encontrado",
       "http://operador:s3gr3d0@proxy.invalid:3128"},
      {slow.url(), 0, "= {}", refusingProxy, "localhost, .example.com,127.0.0.0/8"}};
  // clang-format on
  const ScopedEnv limit("VORNLEADS_MAX_REPLY_BYTES", "65536");
  for (const Row& row : rows) {
    const auto started = std::chrono::steady_clock::now();
    {
      const ScopedEnv proxy("http_proxy", row.proxy), noProxy("no_proxy", row.noProxy);
      EXPECT_EQ(outcomeOf(row.url, row.receiveTimeoutMs), row.outcome) << row.url << row.proxy;
    }
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(row.url != trickling.url() || waited > std::chrono::milliseconds(900));
  }
  // TLS with a plain HTTP peer, then with authorities that cannot be read (curl's detail).
  const std::string refused = kFailed + "o certificado do servidor foi recusado: ";
  EXPECT_THAT(outcomeOf(tls), StartsWith(kFailed + "falha na negociação TLS: "));
  {
    const ScopedEnv unreadable("VORNLEADS_CA_FILE", "/nonexistent/ca.pem");
    EXPECT_THAT(outcomeOf(tls), ::testing::AllOf(::testing::HasSubstr("/nonexistent/ca.pem)"),
                                                 StartsWith(refused + "as autoridades confiáveis "
                                                                      "não puderam ser lidas (")));
  }
  // A server whose authority is not trusted is refused; named in VORNLEADS_CA_FILE, it is
  // trusted, and then only the file's authorities are.
  const test::TestAuthority authority, other;
  const test::SandboxProcess sandbox(
      {}, std::chrono::seconds(30),
      test::SandboxTls{authority.serverCert(), authority.serverKey(), authority.caFile()});
  EXPECT_THAT(outcomeOf(sandbox.url()), StartsWith(refused));
  {
    const ScopedEnv trusted("VORNLEADS_CA_FILE", authority.caFile());
    EXPECT_EQ(
        outcomeOf(sandbox.url()),
        R"(= {"Status":{"Codigo":204,"Descricao":"DN não informado","Versao":"1.0"},"Leads":[]})");
  }
  const ScopedEnv otherOnly("VORNLEADS_CA_FILE", other.caFile());
  EXPECT_THAT(outcomeOf(sandbox.url()), StartsWith(refused));
  EXPECT_EQ(enderecoSemCredenciais("https://u:p@host:1/a@b?c=@"), "https://host:1/a@b?c=@");
  EXPECT_EQ(enderecoSemCredenciais("http://host/a@b"), "http://host/a@b");
  EXPECT_EQ(enderecoSemCredenciais("u:p@host/x"), "host/x");
}

TEST(SoapClient, BindingTheInterface) {
  const auto invoke = [](SoapHttpClient& client) {
    return outcome([&] { return client.invoke("IVornLeadsVWDLL", "BuscaLeads", "{}"); });
  };
  const std::string failing = "! Falha ao chamar a operação BuscaLeads: ";
  const std::string noUrl = failing + "nenhum endereço do serviço foi definido";
  auto client = std::make_shared<SoapHttpClient>();
  EXPECT_EQ(invoke(*client), noUrl);
  ASSERT_NE(GetIVornLeadsVW(false, "", client), nullptr);
  EXPECT_EQ(client->url(), "http://localhost:5656/soap/IVornLeadsVW");

  // The description document is not read in this edition: the call says so.
  auto described = std::make_shared<SoapHttpClient>();
  ASSERT_NE(GetIVornLeadsVW(true, "", described), nullptr);
  EXPECT_EQ(described->wsdlLocation(), kIVornLeadsVWDefaultWSDL);
  GetIVornLeadsVW(true, "http://h/IVornLeadsVW.wsdl", described);
  EXPECT_EQ(described->wsdlLocation() + described->url(), "http://h/IVornLeadsVW.wsdl");
  EXPECT_EQ(invoke(*described),
            noUrl + " (o endereço não é obtido da descrição WSDL nesta edição)");

  // Unregistered, the interface is nothing and the client, still the caller's, refuses to call.
  invRegistry().UnRegisterInterface("IVornLeadsVWDLL");
  const auto none = GetIVornLeadsVW(false, "http://127.0.0.1:1/x", client);
  const std::string unregistered = invoke(*client);
  RegisterIVornLeadsVW();
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(client.use_count(), 1);
  EXPECT_EQ(unregistered, failing + "a interface IVornLeadsVWDLL não está registrada");
  EXPECT_EQ(
      InvRegistry::soapActionOf({"X", "", "", "", "", "%operationName%/%operationName%"}, "Op"),
      "Op/Op");
}

}  // namespace
}  // namespace vornleads
